#!/usr/bin/python3
"""What the fleet page builds on, driven over HTTP against a real `zendra-cli
serve --http` with simulated scales on one engine (--engine sqlite|postgresql):
the server's own echo monitor (answering, not answering, busy) in the device
list and the metrics; browser log-in with the desktop program's users (session
cookie, CSRF token, log-out, expiry, failed log-ins limited per user and per
address); the event stream with job progress, results and state changes."""

import http.client
import os
import ssl
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from api_harness import (Client, Home, OpenApi, Server, run_tests,  # noqa: E402
                         self_signed_tls)
from fleet_support import EventStream, log_in  # noqa: E402

ARGS = None
SCALES = (71, 72)
SILENT = 74  # leading zeros: its echo never matches the address, nothing is sent
HELD = 75    # its busy mark is set


class FleetTest(unittest.TestCase):
    home = None
    server = None

    @classmethod
    def setUpClass(cls):
        home = cls.home = Home(ARGS.cli, ARGS.engine)
        for key, value in (("Communication/ChangedOnly", "true"),
                           ("ServerOptions/HttpSessionTimeout", "4")):
            home.cli("settings", "set", key, value)
        for kind in ("PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"):
            home.cli("settings", "set", f"UPLDFiles/{kind}", "false")
        home.admin("user", "add", "Clerk", "clerk", new_password="clerk-pass-1")
        lines = home.admin("token", "add", "--user", "svcx").stdout.strip().splitlines()
        cls.token = lines[-1]
        for number in (*SCALES, SILENT, HELD):
            home.cli("device", "add", "--ip", f"127.0.9.{number}", "--type", "0",
                     "--name", f"Scale {number}")
        for number in SCALES:
            home.cli("device", "activate", str(number))
        home.sql(f"update SETUP set IP = '127.0.9.0{SILENT}' where NUM = {SILENT};"
                 f"update SETUP set UPLDBusy = true where NUM = {HELD}")
        cls.server = Server(home)
        plain = Client(cls.server.port)
        cls.api = Client(cls.server.port, OpenApi(plain.request("GET", "/api/v1/openapi.json")
                                                  .json()))
        api = cls.api
        assert api.request("PUT", "/api/v1/departments/1", {"name": "Dept"},
                           token=cls.token).status in (200, 201)
        assert api.request("PUT", "/api/v1/groups/1", {"name": "Group", "department": 1},
                           token=cls.token).status in (200, 201)
        for plu in (101, 102):
            assert api.request("PUT", f"/api/v1/plus/{plu}", {"WGRP": 1, "PRICE": 2.5},
                               token=cls.token).status in (200, 201)
        home.cli("bind", "10", "1", *map(str, SCALES))

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.stop()
            assert cls.token not in cls.server.output(), "a token reached the log"
        if cls.home:
            cls.home.close()

    def states(self):
        devices = self.api.request("GET", "/api/v1/devices", token=self.token).json()["devices"]
        return {d["number"]: d["state"] for d in devices}

    def wait_job(self, job):
        deadline = time.time() + 30
        while time.time() < deadline:
            state = self.api.request("GET", f"/api/v1/jobs/{job}", token=self.token).json()
            if state["state"] in ("done", "failed"):
                return state
            time.sleep(0.1)
        self.fail(f"job {job} did not end")

    # The server's monitor tells answering, not answering and busy devices apart,
    # and the metrics count the answering ones.
    def test_device_states(self):
        expected = {71: "answering", 72: "answering", SILENT: "not answering", HELD: "busy"}
        deadline, states = time.time() + 30, {}
        while time.time() < deadline and states != expected:
            states = self.states()
            time.sleep(0.3)
        self.assertEqual(states, expected)
        metrics = self.api.request("GET", "/metrics").body.decode().splitlines()
        self.assertIn("zendra_devices_answering 2", metrics)
        self.assertIn('zendra_devices_state{state="not answering"} 1', metrics)
        self.assertIn('zendra_devices_state{state="busy"} 1', metrics)

    # Log-in with the desktop users; the cookie's attributes; what a session may
    # do with and without the CSRF token; bearer tokens need none; log-out.
    def test_session(self):
        wrong, cookie, _ = log_in(self.api, "clerk", "nope")
        self.assertEqual((wrong.status, cookie), (401, ""))
        answer, cookie, csrf = log_in(self.api, "clerk", "clerk-pass-1")
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual((answer.json()["user"], answer.json()["administrator"]),
                         ("clerk", False))
        attributes = [part.strip() for part in answer.header("Set-Cookie").split(";")]
        for attribute in ("HttpOnly", "SameSite=Strict", "Path=/"):
            self.assertIn(attribute, attributes)
        self.assertNotIn("Secure", attributes)  # plain HTTP here
        self.assertTrue(any(a.startswith("Max-Age=") and int(a[8:]) > 0 for a in attributes))
        price = [{"plu": 101, "price": 3.5}]
        cases = [("GET", "/api/v1/session", None, {"Cookie": cookie}, 200),
                 ("GET", "/api/v1/devices", None, {"Cookie": cookie}, 200),
                 ("POST", "/api/v1/prices", price, {"Cookie": cookie}, 403),
                 ("POST", "/api/v1/prices", price,
                  {"Cookie": cookie, "X-CSRF-Token": "forged"}, 403),
                 ("POST", "/api/v1/prices", price, {"Cookie": cookie, "X-CSRF-Token": csrf}, 200),
                 ("POST", "/api/v1/prices", price,
                  {"Cookie": "zendra_session=made-up", "X-CSRF-Token": csrf}, 401),
                 ("GET", "/api/v1/devices", None, {"Cookie": "zendra_session="}, 401),
                 ("POST", "/api/v1/prices", price, {"Authorization": "Bearer " + self.token},
                  200)]
        for method, path, body, headers, status in cases:
            with self.subTest(method=method, path=path, headers=sorted(headers)):
                self.assertEqual(self.api.request(method, path, body, headers=headers).status,
                                 status)
        me = self.api.request("GET", "/api/v1/session", headers={"Cookie": cookie}).json()
        self.assertEqual(me["csrf_token"], csrf)
        # A forged log-out is refused; the real one ends the session.
        self.assertEqual(self.api.request("DELETE", "/api/v1/session",
                                          headers={"Cookie": cookie}).status, 403)
        out = self.api.request("DELETE", "/api/v1/session",
                               headers={"Cookie": cookie, "X-CSRF-Token": csrf})
        self.assertEqual(out.status, 200)
        self.assertIn("Max-Age=0", out.header("Set-Cookie"))
        self.assertEqual(self.api.request("GET", "/api/v1/session",
                                          headers={"Cookie": cookie}).status, 401)
        bad = [{"user": "clerk"}, {"user": 5, "password": "x"}, {"user": "a", "password": "b",
                                                                "extra": 1}]
        for body in bad:
            with self.subTest(body=body):
                self.assertEqual(self.api.request("POST", "/api/v1/session", body).status, 400)

    # A session unused for longer than the idle time has ended; use keeps it.
    def test_session_expiry(self):
        _, kept, _ = log_in(self.api, "clerk", "clerk-pass-1")
        _, idle, _ = log_in(self.api, "clerk", "clerk-pass-1")
        for _ in range(3):
            time.sleep(2)
            self.assertEqual(self.api.request("GET", "/api/v1/session",
                                              headers={"Cookie": kept}).status, 200)
        answer = self.api.request("GET", "/api/v1/session", headers={"Cookie": idle})
        self.assertEqual(answer.status, 401)
        self.assertIn("log in again", answer.json()["error"])

    # Failed log-ins are limited per user and per client address: 429 with
    # Retry-After, even for the right password, without touching other users.
    def test_failed_logins_limited(self):
        for _ in range(5):
            self.assertEqual(log_in(self.api, "svcx", "wrong", source="127.0.0.3")[0].status, 401)
        for source in ("127.0.0.3", "127.0.0.4"):
            with self.subTest(source=source):
                refused = log_in(self.api, "svcx", "svcx", source=source)[0]
                self.assertEqual(refused.status, 429)
                self.assertGreater(int(refused.header("Retry-After")), 0)
        self.assertEqual(log_in(self.api, "clerk", "clerk-pass-1", source="127.0.0.4")[0].status,
                         200)
        # One address trying many user names is stopped too.
        for number in range(20):
            self.assertEqual(log_in(self.api, f"guess{number}", "x", source="127.0.0.5")[0]
                             .status, 401)
        self.assertEqual(log_in(self.api, "clerk", "clerk-pass-1", source="127.0.0.5")[0].status,
                         429)
        self.assertEqual(log_in(self.api, "clerk", "clerk-pass-1", source="127.0.0.6")[0].status,
                         200)

    # Over TLS the session cookie is Secure as well.
    def test_secure_cookie_over_tls(self):
        home = Home(ARGS.cli, ARGS.engine)
        server = None
        try:
            cert, key = self_signed_tls(home)
            os.chmod(key, 0o600)
            server = Server(home)
            context = ssl.create_default_context(cafile=cert)
            context.check_hostname = False
            connection = http.client.HTTPSConnection("127.0.0.1", server.port, timeout=30,
                                                     context=context)
            connection.request("POST", "/api/v1/session", body=b'{"user": "svcx", '
                               b'"password": "svcx"}', headers={"Content-Type": "application/json"})
            answer = connection.getresponse()
            answer.read()
            connection.close()
            self.assertEqual(answer.status, 200)
            attributes = [a.strip() for a in answer.getheader("Set-Cookie").split(";")]
            self.assertIn("Secure", attributes)
            self.assertIn("HttpOnly", attributes)
        finally:
            if server:
                server.stop()
            home.close()

    # The event stream: the states at once, then a job's start, each device's
    # progress and result (one scale refuses the connection) and its end.
    def test_events_of_a_job(self):
        _, cookie, _ = log_in(self.api, "clerk", "clerk-pass-1")
        stream = EventStream(self.server.port, {"Cookie": cookie})
        scale = subprocess.Popen([ARGS.devsim, "scale", "--ip", "127.0.9.71", "--num", "71"],
                                 stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(stream.status, 200)
            self.assertTrue(stream.content_type.startswith("text/event-stream"))
            event, hello = stream.next()
            self.assertEqual((event, hello["user"]), ("hello", "clerk"))
            self.assertIn("listening", scale.stdout.readline())
            started = self.api.request("POST", "/api/v1/jobs", {"kind": "upload-full"},
                                       token=self.token)
            self.assertEqual(started.status, 202, started.body)
            job = started.json()["id"]
            seen = stream.wait_for(lambda e, d: e == "job-end", 90)
            self.wait_job(job)
        finally:
            scale.terminate()
            scale.wait(10)
            stream.close()
        events = [e for e, _ in seen]
        self.assertEqual(events[0], "job-start")
        self.assertEqual(seen[0][1]["job"], job)
        progress = [d for e, d in seen if e == "progress" and d["device"] == 71]
        self.assertTrue(progress, seen)
        self.assertEqual(progress[-1]["percent"], 100)
        self.assertEqual(progress[-1]["sent"], 2)
        # Only how each device ended: the start of an object kind is no result.
        self.assertEqual(sorted(d["device"] for d in seen[-1][1]["devices"]), [71, 72])
        results = {d["device"]: (d["status"], d["text"]) for d in seen[-1][1]["devices"]}
        self.assertEqual(results[71][0], 0)
        self.assertEqual(results[72][0], 2)  # nobody listens: connection refused
        self.assertEqual(seen[-1][1]["job"], job)

    # A full upload for some devices sends everything to those and leaves the
    # others the engine serves alone.
    def test_full_upload_for_chosen_devices(self):
        scales = [subprocess.Popen([ARGS.devsim, "scale", "--ip", f"127.0.9.{n}", "--num",
                                    str(n)], stdout=subprocess.PIPE, text=True) for n in SCALES]
        stream = EventStream(self.server.port, {"Authorization": "Bearer " + self.token})
        try:
            for scale in scales:
                self.assertIn("listening", scale.stdout.readline())
            self.assertEqual(stream.next()[0], "hello")
            sent = {}
            for body in ({"kind": "upload-full"}, {"kind": "upload-full", "devices": [71]}):
                started = self.api.request("POST", "/api/v1/jobs", body, token=self.token)
                self.assertEqual(started.status, 202, started.body)
                end = stream.wait_for(lambda e, d: e == "job-end", 90)[-1][1]
                sent[len(sent)] = {d["device"]: (d["status"], d["sent"], d["skipped"])
                                   for d in end["devices"]}
                self.wait_job(started.json()["id"])
            self.assertEqual(sent[0], {71: (0, 2, 0), 72: (0, 2, 0)})
            self.assertEqual(sent[1], {71: (0, 2, 0)})
        finally:
            stream.close()
            for scale in scales:
                scale.terminate()
                scale.wait(10)

    # A running job is stopped on request: the device in progress stops at its
    # next record. Only users with the right may start or stop jobs.
    def test_stop_job(self):
        scale = subprocess.Popen([ARGS.devsim, "scale", "--ip", "127.0.9.71", "--num", "71",
                                  "--ack-delay", "1500"], stdout=subprocess.PIPE, text=True)
        stream = EventStream(self.server.port, {"Authorization": "Bearer " + self.token})
        _, cookie, csrf = log_in(self.api, "clerk", "clerk-pass-1")
        clerk = {"Cookie": cookie, "X-CSRF-Token": csrf}
        try:
            self.assertIn("listening", scale.stdout.readline())
            self.assertEqual(stream.next()[0], "hello")
            started = self.api.request("POST", "/api/v1/jobs", {"kind": "upload-full"},
                                       token=self.token)
            self.assertEqual(started.status, 202, started.body)
            job = started.json()["id"]
            stream.wait_for(lambda e, d: e == "progress" and d["device"] == 71, 30)
            cases = [(clerk, f"/api/v1/jobs/{job}/stop", 403),
                     (clerk, "/api/v1/jobs", 403),
                     ({"Authorization": "Bearer " + self.token}, "/api/v1/jobs/999/stop", 404),
                     ({"Authorization": "Bearer " + self.token}, f"/api/v1/jobs/{job}/stop", 202)]
            for headers, path, status in cases:
                with self.subTest(path=path, who=sorted(headers)):
                    body = {"kind": "upload"} if path.endswith("jobs") else None
                    self.assertEqual(self.api.request("POST", path, body, headers=headers).status,
                                     status)
            end = stream.wait_for(lambda e, d: e == "job-end", 60)[-1][1]
            self.assertEqual({d["device"]: d["status"] for d in end["devices"]}.get(71), 22)
            self.wait_job(job)
            self.assertEqual(self.api.request("POST", f"/api/v1/jobs/{job}/stop",
                                              token=self.token).status, 409)
        finally:
            stream.close()
            scale.terminate()
            scale.wait(10)

    # Streams are capped; closed ones free their place; each gets heartbeats;
    # without credentials there is none; log-out ends the session's streams.
    def test_event_stream_limits(self):
        self.assertEqual(EventStream(self.server.port, {}).status, 401)
        headers = {"Authorization": "Bearer " + self.token}
        streams = [EventStream(self.server.port, headers) for _ in range(32)]
        try:
            self.assertEqual({s.status for s in streams}, {200})
            self.assertEqual(EventStream(self.server.port, headers).status, 503)
            for stream in streams[:4]:
                stream.close()
            time.sleep(0.5)
            extra = EventStream(self.server.port, headers)
            streams.append(extra)
            self.assertEqual(extra.status, 200)
            self.assertEqual(extra.next()[0], "hello")
            self.assertEqual(extra.wait_for(lambda e, d: e == "comment", 20)[-1],
                             ("comment", "heartbeat"))
        finally:
            for stream in streams:
                stream.close()
        _, cookie, csrf = log_in(self.api, "clerk", "clerk-pass-1")
        stream = EventStream(self.server.port, {"Cookie": cookie})
        self.assertEqual(stream.next()[0], "hello")
        self.api.request("DELETE", "/api/v1/session", headers={"Cookie": cookie,
                                                                "X-CSRF-Token": csrf})
        with self.assertRaises(EOFError):
            while True:
                stream.next(timeout=10)
        stream.close()



class ChosenDevicesTest(unittest.TestCase):
    """Jobs started for chosen devices (the fleet page's selection and retry)
    reach those devices alone; jobs without a list reach every device the
    engine serves. Four served scales, one scale of another account."""

    SERVED = (81, 82, 83, 84)
    OTHER = 85  # bound, not active for the engine's account

    @classmethod
    def setUpClass(cls):
        home = cls.home = Home(ARGS.cli, ARGS.engine)
        home.cli("settings", "set", "Communication/ChangedOnly", "true")
        for kind in ("PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"):
            home.cli("settings", "set", f"UPLDFiles/{kind}", "false")
        cls.token = home.admin("token", "add", "--user", "svcx").stdout.strip().splitlines()[-1]
        for number in (*cls.SERVED, cls.OTHER):
            home.cli("device", "add", "--ip", f"127.0.9.{number}", "--type", "0",
                     "--name", f"Scale {number}")
        for number in cls.SERVED:
            home.cli("device", "activate", str(number))
        cls.server = Server(home)
        cls.api = Client(cls.server.port, OpenApi(Client(cls.server.port).request(
            "GET", "/api/v1/openapi.json").json()))
        for path, body in (("departments/1", {"name": "Dept"}),
                           ("groups/1", {"name": "Group", "department": 1}),
                           ("plus/101", {"WGRP": 1, "PRICE": 2.5}),
                           ("plus/102", {"WGRP": 1, "PRICE": 3.5})):
            assert cls.api.request("PUT", f"/api/v1/{path}", body,
                                   token=cls.token).status in (200, 201)
        home.cli("bind", "10", "1", *map(str, (*cls.SERVED, cls.OTHER)))
        # What the other account's engine last sent its scale.
        home.sql("insert into DeviceRecordDigests (Device, PLUNUMBER, IP, Type, Digest) "
                 f"values ({cls.OTHER}, 101, '127.0.9.{cls.OTHER}', 0, 'kept')")

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.stop()
        if cls.home:
            cls.home.close()

    def start_scale(self, number):
        scale = subprocess.Popen([ARGS.devsim, "scale", "--ip", f"127.0.9.{number}", "--num",
                                  str(number), "--dump", self.dump(number)],
                                 stdout=subprocess.PIPE, text=True)
        self.assertIn("listening", scale.stdout.readline())
        return scale

    def dump(self, number):
        return os.path.join(self.home.root, f"scale-{number}.jsonl")

    def received(self, number):
        if not os.path.exists(self.dump(number)):
            return 0
        with open(self.dump(number)) as f:
            return sum(1 for _ in f)

    def log_rows(self, number):
        answer = self.api.request("GET", f"/api/v1/devices/{number}/log", token=self.token)
        return answer.json()["total"]

    def run_job(self, body):
        started = self.api.request("POST", "/api/v1/jobs", body, token=self.token)
        self.assertEqual(started.status, 202, started.body)
        deadline = time.time() + 90
        while time.time() < deadline:
            job = self.api.request("GET", f"/api/v1/jobs/{started.json()['id']}",
                                   token=self.token).json()
            if job["state"] in ("done", "failed"):
                return job
            time.sleep(0.1)
        self.fail(f"the job {body} did not end")

    def failed_devices(self):
        """What the fleet page's retry button sends: served devices whose last
        result failed."""
        devices = self.api.request("GET", "/api/v1/devices", token=self.token).json()["devices"]
        return [d["number"] for d in devices
                if d["served"] and d["last_result"] and d["last_result"]["status"] != 0]

    def test_jobs_reach_the_chosen_devices_only(self):
        everyone = (*self.SERVED, self.OTHER)
        scales = {n: self.start_scale(n) for n in (81, 82, 84)}  # 83 is off at first
        try:
            # (what, body or None for the page's retry, scales started before it,
            #  last status per device in the job, devices sent records)
            steps = [
                ("full upload for two of four", {"kind": "upload-full", "devices": [82, 84]},
                 (), {82: 0, 84: 0}, {82, 84}),
                ("upload without a list", {"kind": "upload"}, (),
                 {81: 0, 82: 0, 83: 2, 84: 0}, {81}),
                ("retry of the failed one", None, (83,), {83: 0}, {83}),
                ("full upload without a list", {"kind": "upload-full"}, (),
                 {81: 0, 82: 0, 83: 0, 84: 0}, set(self.SERVED)),
            ]
            for what, body, starting, results, receivers in steps:
                with self.subTest(what):
                    for number in starting:
                        scales[number] = self.start_scale(number)
                    if body is None:
                        body = {"kind": "upload", "devices": self.failed_devices()}
                    received = {n: self.received(n) for n in everyone}
                    logged = {n: self.log_rows(n) for n in everyone}
                    job = self.run_job(body)
                    self.assertEqual({d["device"]: d["status"] for d in job["devices"]},
                                     results)
                    self.assertEqual({n for n in everyone if self.received(n) > received[n]},
                                     receivers)
                    self.assertEqual({n for n in everyone if self.log_rows(n) > logged[n]},
                                     set(results))
                    self.assertEqual(job["requested_devices"], body.get("devices", []))
        finally:
            for scale in scales.values():
                scale.terminate()
                scale.wait(10)
                scale.stdout.close()
        # Full uploads forget what the engine's own devices acknowledged only.
        self.assertEqual(self.home.scalar("select count(*) from DeviceRecordDigests "
                                          f"where Device = {self.OTHER}"), "1")


if __name__ == "__main__":
    run_tests(lambda args: globals().update(ARGS=args))
