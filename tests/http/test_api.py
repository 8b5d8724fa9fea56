#!/usr/bin/python3
"""The HTTP API of `zendra-cli serve --http` driven with a real HTTP client on one
engine (--engine sqlite|postgresql): every endpoint, every answer validated against
the server's openapi.json; tokens and rights; bad input (malformed JSON, wrong
types, unknown fields, out-of-range numbers, huge bodies, slow clients, a capped
connection count, a revoked token, the database going away and coming back); a
price changed over the API reaching a simulated scale by a changed-only upload
started over the API; /metrics scraped by the real Prometheus server."""

import argparse
import concurrent.futures
import datetime
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from api_harness import (Client, Home, OpenApi, Server, free_port, run_tests,  # noqa: E402
                         self_signed_tls)

ARGS = None
DEVICE = 77
DEVICE_IP = "127.0.9.77"


class ApiTest(unittest.TestCase):
    home = None
    server = None

    @classmethod
    def setUpClass(cls):
        home = cls.home = Home(ARGS.cli, ARGS.engine)
        for key, value in (("Communication/GroupToDVC", "true"),
                           ("Communication/ChangedOnly", "true"),
                           ("ServerOptions/HttpRequestTimeout", "2"),
                           ("ServerOptions/HttpIdleTimeout", "3"),
                           ("ServerOptions/HttpMaxConnections", "6"),
                           ("Communication/ImportFormat", "1"),
                           ("Communication/AutoCreateGroup", "true"),
                           ("Communication/UploadAfterImport", "false")):
            home.cli("settings", "set", key, value)
        # Only PLU records, so that a job has one result per scale.
        for kind in ("PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"):
            home.cli("settings", "set", f"UPLDFiles/{kind}", "false")
        home.admin("user", "add", "Clerk", "clerk", new_password="clerk-pass-1")
        cls.admin = cls.token_of(home.admin("token", "add", "--user", "svcx", "--label", "erp"))
        cls.clerk = cls.token_of(home.admin("token", "add", "--user", "clerk"))
        home.cli("device", "add", "--ip", DEVICE_IP, "--type", "0", "--name", "Counter")
        home.cli("device", "activate", str(DEVICE))
        # Jobs need a device of one's own (or administrator rights).
        home.cli("--login", "clerk", "device", "activate", str(DEVICE), password="clerk-pass-1")
        cls.server = Server(home)
        plain = Client(cls.server.port)
        document = plain.request("GET", "/api/v1/openapi.json")
        assert document.status == 200, document.body
        cls.api = Client(cls.server.port, OpenApi(document.json()))

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.stop()
            output = cls.server.output()
            for token in (cls.admin, cls.clerk):
                assert token not in output, "a token reached the log"
        if cls.home:
            cls.home.close()

    @staticmethod
    def token_of(done):
        lines = done.stdout.strip().splitlines()
        token = lines[-1]
        assert len(token) >= 22 and all(c.isalnum() or c in "-_" for c in token), token
        return token

    def put(self, path, body, token=None):
        return self.api.request("PUT", path, body, token=token or self.admin)

    def catalogue(self, department, group):
        self.put(f"/api/v1/departments/{department}", {"name": f"Dept {department}"})
        answer = self.put(f"/api/v1/groups/{group}", {"name": f"Group {group}",
                                                      "department": department})
        self.assertIn(answer.status, (200, 201), answer.body)

    # Health, description and routing.
    def test_health_and_routing(self):
        health = self.api.request("GET", "/api/v1/health")
        self.assertEqual(health.status, 200)
        self.assertEqual(health.json()["database"], ARGS.engine)
        cases = [("GET", "/api/v1/nothing", 404), ("PATCH", "/api/v1/plus/1", 405),
                 ("GET", "/api/v1/plus/abc", 400), ("GET", "/api/v1/plus/99999999999", 400)]
        for method, path, status in cases:
            with self.subTest(path=path):
                self.assertEqual(self.api.request(method, path, token=self.admin).status, status)

    # Tokens: missing, malformed, unknown and revoked ones; the list shows use.
    def test_tokens(self):
        spare = self.token_of(self.home.admin("token", "add", "--user", "clerk",
                                              "--label", "spare"))
        self.assertEqual(self.api.request("GET", "/api/v1/devices", token=spare).status, 200)
        listed = self.home.admin("token", "list").stdout
        self.assertNotIn(spare, listed)
        spare_id = [line.split("\t")[0] for line in listed.splitlines() if "\tspare\t" in line][0]
        self.assertNotIn("\t-\tactive", [l for l in listed.splitlines() if "\tspare\t" in l][0])
        self.home.admin("token", "revoke", spare_id)
        # A token made to expire works until then and is refused after.
        later = self.token_of(self.home.admin("token", "add", "--user", "clerk", "--label",
                                              "later", "--expires", "30"))
        old = self.token_of(self.home.admin("token", "add", "--user", "clerk", "--label",
                                            "old", "--expires", "1"))
        self.assertEqual(self.api.request("GET", "/api/v1/devices", token=old).status, 200)
        self.home.sql("update ApiTokens set Expires = '2000-01-01T00:00:00.000Z' "
                      "where Label = 'old'" if ARGS.engine == "sqlite" else
                      "update ApiTokens set Expires = '2000-01-01 00:00:00' where Label = 'old'")
        self.assertEqual(self.api.request("GET", "/api/v1/devices", token=later).status, 200)
        rows = {line.split("\t")[2]: line.split("\t")
                for line in self.home.admin("token", "list").stdout.splitlines()}
        self.assertEqual(rows["later"][5], "active")
        self.assertEqual(rows["later"][6][:10], (datetime.datetime.now(datetime.timezone.utc)
                                                 + datetime.timedelta(days=30)).date().isoformat())
        self.assertEqual(rows["old"][5:], ["expired", "2000-01-01T00:00:00Z"])
        self.assertEqual(rows["spare"][5], "revoked")
        for days in ("0", "x", "3651"):
            with self.subTest(expires=days):
                self.assertNotEqual(self.home.admin("token", "add", "--user", "clerk",
                                                    "--expires", days, check=False).returncode, 0)
        cases = [({}, "a bearer token is required"),
                 ({"Authorization": "Basic c3ZjeDpzdmN4"}, "a bearer token is required"),
                 ({"Authorization": "Bearer not-a-token"}, "not known"),
                 ({"Authorization": "Bearer " + spare}, "revoked"),
                 ({"Authorization": "Bearer " + old}, "expired")]
        for headers, says in cases:
            with self.subTest(headers=headers):
                answer = self.api.request("GET", "/api/v1/devices", headers=headers)
                self.assertEqual(answer.status, 401)
                self.assertTrue(answer.header("WWW-Authenticate").startswith("Bearer"))
                self.assertIn(says, answer.json()["error"])
        # Only administrators keep tokens; a token is made for a known login.
        self.assertEqual(self.home.cli("token", "list", check=False).returncode, 1)
        self.assertEqual(self.home.admin("token", "add", "--user", "nobody",
                                         check=False).returncode, 1)

    # Rights: with one group per device only administrators add or delete.
    def test_rights(self):
        self.catalogue(3, 3)
        self.assertEqual(self.put("/api/v1/plus/301", {"WGRP": 3}).status, 201)
        cases = [("PUT", "/api/v1/plus/302", {"WGRP": 3}, self.clerk, 403),
                 ("PUT", "/api/v1/plus/301", {"PRICE": 4.5}, self.clerk, 200),
                 ("DELETE", "/api/v1/plus/301", None, self.clerk, 403),
                 ("PUT", "/api/v1/groups/44", {"name": "G", "department": 3}, self.clerk, 403),
                 ("DELETE", "/api/v1/groups/3", None, self.clerk, 403),
                 ("PUT", "/api/v1/departments/9", {"name": "D"}, self.clerk, 403),
                 ("GET", "/api/v1/devices", None, self.clerk, 200),
                 ("GET", "/api/v1/plus/301", None, self.clerk, 200)]
        for method, path, body, token, status in cases:
            with self.subTest(method=method, path=path):
                answer = self.api.request(method, path, body, token=token)
                self.assertEqual(answer.status, status, answer.body)
        self.assertEqual(self.api.request("GET", "/api/v1/plus/302", token=self.admin).status, 404)

    # Departments and groups: upserts, look-ups, deletion rules.
    def test_departments_and_groups(self):
        first = self.put("/api/v1/departments/5", {"name": "Fresh"})
        self.assertEqual(first.status, 201)
        again = self.put("/api/v1/departments/5", {"name": "Fresh food"})
        self.assertEqual(again.status, 200)
        self.assertEqual(self.api.request("GET", "/api/v1/departments/5", token=self.admin)
                         .json(), {"number": 5, "name": "Fresh food"})
        self.assertEqual(self.put("/api/v1/groups/5", {"name": "Fruit", "department": 5})
                         .status, 201)
        self.assertEqual(self.put("/api/v1/groups/5", {"name": "Fruit and nuts"}).status, 200)
        self.assertEqual(self.api.request("GET", "/api/v1/groups/5", token=self.admin).json(),
                         {"number": 5, "department": 5, "name": "Fruit and nuts"})
        bad = [("/api/v1/groups/6", {"name": "Orphan", "department": 99}, "department"),
               ("/api/v1/groups/6", {"name": "No department"}, "department"),
               ("/api/v1/departments/6", {"name": ""}, "name"),
               ("/api/v1/departments/6", {"name": "x" * 51}, "name"),
               ("/api/v1/departments/6", {"name": "A", "colour": "red"}, "colour"),
               ("/api/v1/departments/6", {"name": 6}, "name"),
               ("/api/v1/departments/6", {"name": "A", "number": 7}, "number"),
               ("/api/v1/departments/0", {"name": "A"}, "number"),
               ("/api/v1/groups/6", {"name": "G", "department": "5"}, "department"),
               ("/api/v1/groups/6", {"name": "G", "department": 1.5}, "department"),
               ("/api/v1/groups/6", {"name": "G", "department": 2 ** 31}, "department")]
        for path, body, field in bad:
            with self.subTest(body=body):
                answer = self.put(path, body)
                self.assertEqual(answer.status, 400, answer.body)
                self.assertIn(field, [d["field"] for d in answer.json()["details"]])
        for raw in (b"{", b"[]", b"", b"\xff"):
            with self.subTest(raw=raw):
                self.assertEqual(self.api.request("PUT", "/api/v1/departments/6", raw=raw,
                                                  token=self.admin).status, 400)
        self.assertEqual(self.api.request("GET", "/api/v1/groups/6", token=self.admin).status,
                         404)
        self.assertEqual(self.api.request("GET", "/api/v1/departments/6", token=self.admin)
                         .status, 404)
        self.assertEqual(self.api.request("DELETE", "/api/v1/departments/5", token=self.admin)
                         .status, 409)
        self.assertEqual(self.api.request("DELETE", "/api/v1/groups/5", token=self.admin)
                         .status, 204)
        self.assertEqual(self.api.request("DELETE", "/api/v1/departments/5", token=self.admin)
                         .status, 204)
        self.assertEqual(self.api.request("GET", "/api/v1/departments/5", token=self.admin)
                         .status, 404)

    # PLUs: create, read back with the same keys, update, refuse bad fields whole.
    def test_plus(self):
        self.catalogue(2, 2)
        created = self.put("/api/v1/plus/201", {"WGRP": 2, "PRICE": 3.5, "NAME1": "Pears",
                                                "GOODSTYPE": 1, "ingredients": "pears\nsugar",
                                                "special_message": "keep cool"})
        self.assertEqual(created.status, 201, created.body)
        plu = self.api.request("GET", "/api/v1/plus/201", token=self.admin).json()
        self.assertEqual((plu["PLUNUMBER"], plu["WGRP"], plu["UNITPRICE"], plu["COMMODITY1"],
                          plu["ingredients"], plu["INGRNAME2"], plu["special_message"]),
                         (201, 2, 3.5, "Pears", "pears\nsugar", "sugar", "keep cool"))
        # The same keys as `plu show`, plus the two texts.
        shown = self.home.cli("plu", "show", "201").stdout.splitlines()
        self.assertEqual(set(plu) - {"ingredients", "special_message"},
                         {line.split("=")[0] for line in shown})
        # A GET body can be sent back unchanged.
        sent_back = self.put("/api/v1/plus/201", plu)
        self.assertEqual(sent_back.status, 200, sent_back.body)
        # A field named twice (an alias, a line of a text) is one write; keys are
        # taken in their sorted order, so the later one wins.
        twice = self.put("/api/v1/plus/201", {"PRICE": 1, "UNITPRICE": 2,
                                              "INGRNAME2": "c", "ingredients": "a\nb"})
        self.assertEqual(twice.status, 200, twice.body)
        self.assertEqual((twice.json()["UNITPRICE"], twice.json()["INGRNAME2"]), (2, "b"))
        self.assertEqual(self.put("/api/v1/plus/201", plu).status, 200)
        bad = [({"UNITPRICE": "3.5"}, "UNITPRICE"), ({"NOPE": 1}, "NOPE"),
               ({"UNITPRICE": -1}, "UNITPRICE"), ({"PRICE": 1000000}, "PRICE"),
               ({"UNITPRICE": 1.23456}, "UNITPRICE"), ({"GOODSTYPE": 9}, "GOODSTYPE"),
               ({"GOODSTYPE": 1.5}, "GOODSTYPE"), ({"COMMODITY1": "x" * 251}, "COMMODITY1"),
               ({"MRKR_STATUS": 1}, "MRKR_STATUS"), ({"COMMODITY2": []}, "COMMODITY2"),
               ({"ingredients": "\n".join(["a"] * 16)}, "ingredients"),
               ({"PLUNUMBER": 202}, "PLUNUMBER"), ({"WGRP": 99}, "WGRP"),
               ({"UNITPRICE": 9.75, "GOODSTYPE": 9}, "GOODSTYPE")]
        for body, field in bad:
            with self.subTest(body=body):
                answer = self.put("/api/v1/plus/201", body)
                self.assertEqual(answer.status, 400, answer.body)
                self.assertIn(field, [d["field"] for d in answer.json()["details"]])
        unchanged = self.api.request("GET", "/api/v1/plus/201", token=self.admin).json()
        self.assertEqual(unchanged["UNITPRICE"], 3.5)
        new_bad = [({"PRICE": 1}, "WGRP"), ({"WGRP": 99}, "WGRP"), ({"WGRP": 2, "NOPE": 1}, "NOPE")]
        for body, field in new_bad:
            with self.subTest(new=body):
                answer = self.put("/api/v1/plus/202", body)
                self.assertEqual(answer.status, 400, answer.body)
                self.assertIn(field, [d["field"] for d in answer.json()["details"]])
        self.assertEqual(self.api.request("GET", "/api/v1/plus/202", token=self.admin).status,
                         404)
        # A number the devices cannot show (one group per device: multiples of 100000).
        self.assertEqual(self.put("/api/v1/plus/200000", {"WGRP": 2}).status, 400)
        raw = [(b"{", 400), (b"[1]", 400), (b"", 400)]
        for body, status in raw:
            with self.subTest(raw=body):
                answer = self.api.request("PUT", "/api/v1/plus/201", token=self.admin, raw=body)
                self.assertEqual(answer.status, status)
        self.assertEqual(self.api.request("DELETE", "/api/v1/plus/201", token=self.admin).status,
                         204)
        self.assertEqual(self.api.request("DELETE", "/api/v1/plus/201", token=self.admin).status,
                         404)

    # Keyset paging of the PLU list.
    def test_plu_paging(self):
        self.catalogue(4, 4)
        for number in range(401, 406):
            self.assertEqual(self.put(f"/api/v1/plus/{number}", {"WGRP": 4}).status, 201)
        seen, after = [], 0
        while after is not None:
            page = self.api.request("GET", f"/api/v1/plus?group=4&limit=2&after={after}",
                                    token=self.admin).json()
            seen.append([item["PLUNUMBER"] for item in page["items"]])
            after = page["next_after"]
        self.assertEqual(seen, [[401, 402], [403, 404], [405]])
        for query in ("limit=0", "limit=1001", "group=x", "after=-1", "colour=red"):
            with self.subTest(query=query):
                self.assertEqual(self.api.request("GET", "/api/v1/plus?" + query,
                                                  token=self.admin).status, 400)

    # What changed since a time: every way of writing a PLU stamps it, the filter
    # pages like the whole list, and a time must carry its offset.
    def test_changed_since(self):
        self.catalogue(11, 11)
        for number in (1101, 1102, 1103, 1104):
            self.assertEqual(self.put(f"/api/v1/plus/{number}", {"WGRP": 11}).status, 201)

        def changed(number):
            return self.api.request("GET", f"/api/v1/plus/{number}", token=self.admin
                                    ).json()["CHANGED"]

        def listed(query):
            seen, after = [], 0
            while after is not None:
                answer = self.api.request("GET", f"/api/v1/plus?group=11&limit=1&after={after}&"
                                          + query, token=self.admin)
                self.assertEqual(answer.status, 200, answer.body)
                seen += [item["PLUNUMBER"] for item in answer.json()["items"]]
                after = answer.json()["next_after"]
            return seen

        created = changed(1104)
        time.sleep(0.05)
        # A PUT, a price list and `plu set` each count as a change.
        self.assertEqual(self.put("/api/v1/plus/1102", {"PRICE": 2.5}).status, 200)
        since = changed(1102)
        self.assertGreater(since, created)
        answer = self.api.request("POST", "/api/v1/prices", [{"plu": 1103, "price": 1.25}],
                                  token=self.admin)
        self.assertEqual(answer.status, 200, answer.body)
        self.home.cli("plu", "set", "1104", "NAME1=Renamed")
        self.assertEqual(listed("changed_since=" + since), [1102, 1103, 1104])
        # The same instant written with another offset, and with finer fractions.
        stamp = datetime.datetime.fromisoformat(since.replace("Z", "+00:00"))
        east = stamp.astimezone(datetime.timezone(datetime.timedelta(hours=4)))
        for text in (east.isoformat(timespec="milliseconds"),
                     since.replace("Z", "000Z"), since.replace("T", "t").replace("Z", "z")):
            with self.subTest(since=text):
                self.assertEqual(listed("changed_since=" + urllib.parse.quote(text)),
                                 [1102, 1103, 1104])
        self.assertEqual(listed("changed_since=2000-01-01T00:00:00Z"), [1101, 1102, 1103, 1104])
        self.assertEqual(listed("changed_since=2999-01-01T00:00:00Z"), [])
        bad = ("yesterday", "2026-05-01", "2026-05-01T08:00:00", "2026-13-01T08:00:00Z",
               "2026-02-30T08:00:00Z", "2026-05-01T08:00:00+4", "")
        for text in bad:
            with self.subTest(bad=text):
                answer = self.api.request("GET", "/api/v1/plus?changed_since="
                                          + urllib.parse.quote(text), token=self.admin)
                self.assertEqual(answer.status, 400, answer.body)
                self.assertEqual([d["field"] for d in answer.json()["details"]],
                                 ["changed_since"])

    # PUTs arriving together share a commit: the rows and statuses are those of
    # the same PUTs sent one at a time, and a bad PUT among them fails alone.
    def test_concurrent_puts(self):
        self.catalogue(12, 12)
        fields = ([f"INGRNAME{i}" for i in range(1, 16)] + [f"MESSNAME{i}" for i in range(1, 9)]
                  + [f"COMMODITY{i}" for i in range(1, 5)]
                  + ["EANDATA", "ARTNR", "SELLDATE", "USEDDATE", "PACKEDDATE"])

        def requests(base):
            # 32 new PLUs, 32 writes of one PLU (each its own field, so that a
            # lost write shows), and bad PUTs: a refused value, a missing group.
            sent = [(base + i, {"WGRP": 12, "PRICE": i + 0.25, "NAME1": f"P{i}"})
                    for i in range(1, 33)]
            sent += [(base + 50, {"WGRP": 12, field: 7 + i if field.endswith("DATE") else f"v{i}"})
                     for i, field in enumerate(fields)]
            sent += [(base + 60, {"WGRP": 12, "GOODSTYPE": 9}), (base + 61, {"WGRP": 99}),
                     (base + 1, {"WGRP": 12, "PRICE": -1})]
            return sent

        def run(sent, together):
            def one(item):
                number, body = item
                return self.put(f"/api/v1/plus/{number}", body).status
            if not together:
                return [one(item) for item in sent]
            with concurrent.futures.ThreadPoolExecutor(len(sent)) as pool:
                return list(pool.map(one, sent))

        def stored(base):
            rows = {}
            for number in list(range(base + 1, base + 33)) + [base + 50, base + 60, base + 61]:
                answer = self.api.request("GET", f"/api/v1/plus/{number}", token=self.admin)
                row = answer.json() if answer.status == 200 else answer.status
                if isinstance(row, dict):
                    for varying in ("PLUNUMBER", "CHANGED", "ARTNR", "EANDATA"):
                        row.pop(varying, None)
                rows[number - base] = row
            return rows

        alone = run(requests(1200), together=False)
        together = run(requests(1300), together=True)
        # The first write of the shared PLU creates it, whichever it is.
        self.assertEqual(sorted(alone), sorted(together))
        self.assertEqual(alone[:32], together[:32])
        self.assertEqual(alone[-3:], [400, 400, 400])
        self.assertEqual(together[-3:], [400, 400, 400])
        self.assertEqual(stored(1200), stored(1300))
        shared = self.api.request("GET", "/api/v1/plus/1350", token=self.admin).json()
        self.assertEqual([shared[field] for field in fields[:27]],
                         [f"v{i}" for i in range(27)])

    # Many prices in one transaction: 10,000 rows work, any refused row stores none.
    def test_prices(self):
        self.catalogue(1, 1)
        self.home.sql("insert into TPLU (PLUNUMBER, WGRP, DEP, UNITPRICE, BAR_TYPE, COMMODITY1) "
                      + ("select g, 1, 1, 1.0, 0, 'Bulk' from generate_series(10001, 20000) g"
                         if ARGS.engine == "postgresql" else
                         "with recursive g(n) as (select 10001 union all select n + 1 from g "
                         "where n < 20000) select n, 1, 1, 1.0, 0, 'Bulk' from g"))
        rows = [{"plu": n, "price": round(2 + n / 10000, 2)} for n in range(10001, 20001)]
        answer = self.api.request("POST", "/api/v1/prices", rows, token=self.admin)
        self.assertEqual((answer.status, answer.json()), (200, {"updated": 10000}))
        self.assertEqual(self.api.request("GET", "/api/v1/plus/15000", token=self.admin)
                         .json()["UNITPRICE"], 3.5)
        refused = [([{"plu": 10001, "price": 9}, {"plu": 10002, "price": "x"}], 400, [1]),
                   ([{"plu": 10001, "price": 9}, {"plu": 999, "price": 1}], 404, [1]),
                   ([{"plu": 10001, "price": 9}, {"plu": 10001, "price": 8}], 400, [1]),
                   ([{"plu": 10001}], 400, [0]),
                   ([{"plu": 10001, "price": 9, "NOPE": 1}], 400, [0]),
                   ([{"plu": 10001, "price": 9, "WGRP": 77}], 400, None),
                   ([], 400, None), ({"plu": 10001}, 400, None), ([5], 400, [0])]
        for body, status, rows_named in refused:
            with self.subTest(body=body):
                answer = self.api.request("POST", "/api/v1/prices", body, token=self.admin)
                self.assertEqual(answer.status, status, answer.body)
                if rows_named is not None:
                    self.assertEqual(sorted({d["row"] for d in answer.json()["details"]}),
                                     rows_named)
        self.assertEqual(self.api.request("GET", "/api/v1/plus/10001", token=self.admin)
                         .json()["UNITPRICE"], 3.0)

    # Bodies over 16 MiB, announced or streamed, are refused before they are read.
    def test_huge_body(self):
        big = b"[" + b" " * (17 * 1024 * 1024) + b"]"
        for chunked in (False, True):
            with self.subTest(chunked=chunked):
                with socket.create_connection(("127.0.0.1", self.server.port), timeout=30) as s:
                    head = (b"POST /api/v1/prices HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                            + self.admin.encode() + b"\r\nContent-Type: application/json\r\n")
                    if chunked:
                        s.sendall(head + b"Transfer-Encoding: chunked\r\n\r\n")
                        body = b"%x\r\n%s\r\n0\r\n\r\n" % (len(big), big)
                    else:
                        s.sendall(head + b"Content-Length: %d\r\n\r\n" % len(big))
                        body = big
                    try:
                        s.sendall(body)
                    except (BrokenPipeError, ConnectionResetError):
                        pass
                    reply = s.recv(200)
                self.assertTrue(reply.startswith(b"HTTP/1.1 413"), reply)
        self.assertEqual(self.api.request("GET", "/api/v1/health").status, 200)

    # Slow and idle clients are closed; at most the capped number are served at once.
    def test_slow_idle_and_capped_clients(self):
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as s:
            s.sendall(b"GET /api/v1/health HTTP/1.1\r\nHost: x\r\n")
            time.sleep(1)
            s.sendall(b"X-Slow: 1\r\n")  # trickling bytes do not extend the time
            started = time.time()
            reply = s.recv(200)
            self.assertTrue(reply.startswith(b"HTTP/1.1 408"), reply)
            self.assertLess(time.time() - started, 5)
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as s:
            s.sendall(b"GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200"))
            started = time.time()
            while s.recv(4096):
                pass
            self.assertLess(time.time() - started, 6)  # idle time-out 3 s
        held = [socket.create_connection(("127.0.0.1", self.server.port)) for _ in range(6)]
        try:
            time.sleep(0.3)
            waiting = socket.create_connection(("127.0.0.1", self.server.port), timeout=0.8)
            waiting.sendall(b"GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n")
            with self.assertRaises(socket.timeout):
                waiting.recv(100)
            held.pop().close()
            waiting.settimeout(5)
            self.assertTrue(waiting.recv(100).startswith(b"HTTP/1.1 200"))
            waiting.close()
        finally:
            for s in held:
                s.close()

    # Devices, sales as JSON and as the CSV report-print writes.
    def test_devices_and_sales(self):
        devices = self.api.request("GET", "/api/v1/devices", token=self.clerk).json()["devices"]
        counter = [d for d in devices if d["number"] == DEVICE][0]
        self.assertEqual((counter["address"], counter["name"], counter["served"]),
                         (DEVICE_IP, "Counter", True))
        sales = self.api.request("GET", "/api/v1/sales?from=2026-01-01&to=2026-01-02",
                                 token=self.clerk)
        self.assertEqual(sales.json()["rows"], [])
        csv = self.api.request("GET", "/api/v1/sales?from=2026-01-01&to=2026-01-02&grouping=none",
                               token=self.clerk, headers={"Accept": "text/csv"})
        self.assertEqual(csv.status, 200)
        path = os.path.join(self.home.root, "trans.csv")
        self.home.cli("report-print", "trans", "--grouping", "none", "--from", "2026-01-01",
                      "--to", "2026-01-02", "--csv", path)
        with open(path, "rb") as f:
            self.assertEqual(csv.body, f.read())
        for query in ("from=yesterday", "grouping=shops", "device=0", "to=2026-01-01&from=2026-02-01"):
            with self.subTest(query=query):
                self.assertEqual(self.api.request("GET", "/api/v1/sales?" + query,
                                                  token=self.clerk).status, 400)

    # A price changed over the API reaches the scale by a changed-only upload.
    def test_price_reaches_scale(self):
        self.catalogue(7, 7)
        for number in (701, 702):
            self.assertEqual(self.put(f"/api/v1/plus/{number}", {"WGRP": 7, "PRICE": 1.5})
                             .status, 201)
        self.home.cli("bind", "10", "7", str(DEVICE))
        dump = os.path.join(self.home.root, "scale.jsonl")
        scale = subprocess.Popen([ARGS.devsim, "scale", "--ip", DEVICE_IP, "--num", str(DEVICE),
                                  "--dump", dump], stdout=subprocess.PIPE, text=True)
        try:
            self.assertIn("listening", scale.stdout.readline())
            first = self.run_job({"kind": "upload"})
            self.assertEqual(first["state"], "done", first)
            self.assertEqual([(d["device"], d["status"]) for d in first["devices"]],
                             [(DEVICE, 0)])
            before = len(self.plu_records(dump))
            self.assertEqual(self.api.request("POST", "/api/v1/prices",
                                              [{"plu": 702, "price": 7.25}],
                                              token=self.clerk).status, 200)
            second = self.run_job({"kind": "upload", "devices": [DEVICE]})
            self.assertEqual(second["state"], "done", second)
            sent = self.plu_records(dump)[before:]
            self.assertEqual([(hex[:8], hex[22:30]) for hex in sent],
                             [("00000702", "00000725")])
            listed = self.api.request("GET", f"/api/v1/jobs?since={first['id']}",
                                      token=self.admin).json()["jobs"]
            self.assertEqual([job["id"] for job in listed], [second["id"]])
            # The second upload sent one record and left the unchanged one out.
            metrics = self.api.request("GET", "/metrics").body.decode().splitlines()
            counted = {line.split()[0]: float(line.split()[1]) for line in metrics
                       if line.startswith(("zendra_records_", "zendra_job_duration_seconds_count"))}
            self.assertEqual((counted["zendra_records_sent_total"],
                              counted["zendra_records_skipped_total"]), (3, 1))
            self.assertEqual(counted['zendra_job_duration_seconds_count{kind="upload",'
                                     'result="done"}'], 2)
            self.assertIn(f'zendra_device_last_result{{device="{DEVICE}"}} 0', metrics)
        finally:
            scale.terminate()
            scale.wait(10)
        bad = [({"kind": "dance"}, 400), ({"kind": "upload", "devices": [5]}, 400),
               ({"kind": "upload", "devices": "all"}, 400), ({"kind": "upload", "x": 1}, 400),
               ({"kind": "upload", "devices": []}, 400)]
        for body, status in bad:
            with self.subTest(body=body):
                self.assertEqual(self.api.request("POST", "/api/v1/jobs", body,
                                                  token=self.admin).status, status)
        self.assertEqual(self.api.request("GET", "/api/v1/jobs/999", token=self.admin).status,
                         404)

    # An import started over the API ends with the import's own outcome.
    def test_import_job(self):
        exchange = self.home.cli("settings", "get", "Communication/INOUTDIR").stdout.strip()
        os.makedirs(exchange, exist_ok=True)
        with open(os.path.join(exchange, "prices.txt"), "w") as f:
            f.write("A,2300000000801,801,8,8,0,0,6.40,5,0,Imported\r\n")
        job = self.run_job({"kind": "import"})
        self.assertEqual(job["state"], "done", job)
        imported = self.api.request("GET", "/api/v1/plus?group=8", token=self.admin).json()
        self.assertEqual([(plu["UNITPRICE"], plu["COMMODITY1"]) for plu in imported["items"]],
                         [(6.4, "Imported")])
        # An imported PLU counts as changed too.
        self.assertIsNotNone(imported["items"][0]["CHANGED"])

    def run_job(self, body):
        started = self.api.request("POST", "/api/v1/jobs", body, token=self.clerk)
        self.assertEqual(started.status, 202, started.body)
        job_id = started.json()["id"]
        busy = self.api.request("POST", "/api/v1/jobs", {"kind": "sales"}, token=self.clerk)
        self.assertEqual(busy.status, 409)
        self.assertEqual(busy.json()["running"]["id"], job_id)
        deadline = time.time() + 90
        while time.time() < deadline:
            job = self.api.request("GET", f"/api/v1/jobs/{job_id}", token=self.clerk).json()
            if job["state"] in ("done", "failed"):
                return job
            time.sleep(0.2)
        self.fail(f"job {job_id} did not end")

    @staticmethod
    def plu_records(dump):
        records = []
        with open(dump) as f:
            for line in f:
                item = json.loads(line)
                if item.get("command") == "F1" and item.get("file") == "25":
                    records.append(item["hex"])
        return records

    # Metrics: loopback only by default; the text passes promtool and Prometheus scrapes it.
    def test_metrics(self):
        answer = self.api.request("GET", "/metrics")
        self.assertEqual(answer.status, 200)
        text = answer.body.decode()
        self.assertIn('zendra_http_requests_total{route="/api/v1/health",status="200"}', text)
        promtool = shutil.which("promtool")
        prometheus = shutil.which("prometheus")
        if not promtool or not prometheus:
            self.skipTest("prometheus is not installed")
        check = subprocess.run([promtool, "check", "metrics"], input=answer.body,
                               capture_output=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        storage = tempfile.mkdtemp(dir=self.home.root)
        config = os.path.join(storage, "prometheus.yml")
        with open(config, "w") as f:
            f.write("global:\n  scrape_interval: 1s\nscrape_configs:\n"
                    "  - job_name: zendra\n    static_configs:\n"
                    f"      - targets: ['127.0.0.1:{self.server.port}']\n")
        port = free_port()
        process = subprocess.Popen([prometheus, f"--config.file={config}",
                                    f"--storage.tsdb.path={storage}/data",
                                    f"--web.listen-address=127.0.0.1:{port}"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            query = (f"http://127.0.0.1:{port}/api/v1/query?query="
                     "zendra_http_requests_total%7Broute%3D%22%2Fmetrics%22%7D")
            deadline, found = time.time() + 60, []
            while time.time() < deadline and not found:
                time.sleep(1)
                try:
                    with urllib.request.urlopen(query, timeout=5) as reply:
                        found = json.load(reply)["data"]["result"]
                except OSError:
                    pass
            self.assertTrue(found, "Prometheus did not scrape the server")
        finally:
            process.terminate()
            process.wait(30)

    # The database goes away: 503, and the next request after it is back works.
    def test_database_unreachable(self):
        if ARGS.engine != "postgresql":
            self.skipTest("an SQLite file does not go away")
        name = self.home.pg_name
        self.catalogue(13, 13)
        writes = [("PUT", "/api/v1/plus/1401", {"WGRP": 13, "PRICE": 1.5}),
                  ("POST", "/api/v1/prices", [{"plu": 1401, "price": 2.5}])]
        self.home.psql(f"alter database {name} allow_connections false")
        self.home.psql("select pg_terminate_backend(pid) from pg_stat_activity "
                       f"where datname = '{name}'")
        try:
            gone = self.api.request("GET", "/api/v1/plus/1", token=self.admin)
            self.assertEqual(gone.status, 503, gone.body)
            self.assertEqual(self.api.request("GET", "/api/v1/health").status, 503)
            for method, path, body in writes:
                with self.subTest(gone=path):
                    answer = self.api.request(method, path, body, token=self.admin)
                    self.assertEqual(answer.status, 503, answer.body)
        finally:
            self.home.psql(f"alter database {name} allow_connections true")
        back = self.api.request("GET", "/api/v1/devices", token=self.admin)
        self.assertEqual(back.status, 200, back.body)
        # Writes work again, and nothing of the refused ones was stored.
        self.assertEqual(self.api.request("GET", "/api/v1/plus/1401", token=self.admin).status,
                         404)
        for (method, path, body), status in zip(writes, (201, 200)):
            with self.subTest(back=path):
                answer = self.api.request(method, path, body, token=self.admin)
                self.assertEqual(answer.status, status, answer.body)


class ListenTest(unittest.TestCase):
    """TLS on the API's port, and the refusals that keep tokens off the wire."""

    def test_tls_and_plain_http_refused(self):
        home = Home(ARGS.cli, ARGS.engine)
        server = None
        try:
            refused = home.cli("serve", "--http", "0.0.0.0:0", check=False)
            self.assertEqual(refused.returncode, 1)
            self.assertIn("--http-plain", refused.stderr)
            cert, key = self_signed_tls(home)
            os.chmod(key, 0o644)
            readable = home.cli("serve", "--http", "127.0.0.1:0", check=False)
            self.assertEqual(readable.returncode, 1)
            self.assertIn("chmod 600", readable.stderr)
            os.chmod(key, 0o600)
            server = Server(home)
            context = ssl.create_default_context(cafile=cert)
            context.check_hostname = False
            with socket.create_connection(("127.0.0.1", server.port), timeout=10) as raw:
                with context.wrap_socket(raw) as tls:
                    tls.sendall(b"GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n")
                    self.assertTrue(tls.recv(100).startswith(b"HTTP/1.1 200"))
            # Plain HTTP on the TLS port gets no answer.
            with socket.create_connection(("127.0.0.1", server.port), timeout=5) as raw:
                raw.sendall(b"GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n")
                try:
                    self.assertFalse(raw.recv(100).startswith(b"HTTP/1.1 200"))
                except (ConnectionResetError, socket.timeout):
                    pass
        finally:
            if server:
                server.stop()
            home.close()


if __name__ == "__main__":
    run_tests(lambda args: globals().update(ARGS=args))
