"""Helpers of the fleet tests: log-in through the session endpoint and a reader
of the event stream (Server-Sent Events) on a plain socket."""

import http.client
import json
import time


class EventStream:
    """GET /api/v1/events kept open; next() returns (event, data) pairs and
    comment lines as ("comment", text)."""

    def __init__(self, port, headers, timeout=30):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
        self.connection.request("GET", "/api/v1/events", headers=headers)
        # The answer ends with the connection: http.client hands the socket over.
        self.socket = self.connection.sock
        self.response = self.connection.getresponse()
        self.status = self.response.status
        self.content_type = self.response.getheader("Content-Type", "")

    def next(self, timeout=None):
        if timeout is not None:
            self.socket.settimeout(timeout)
        event, data = "message", []
        while True:
            line = self.response.fp.readline()
            if not line:
                raise EOFError("the stream ended")
            line = line.decode().rstrip("\n")
            if line.startswith(":"):
                return "comment", line[1:].strip()
            if line == "":
                if data:
                    return event, json.loads("\n".join(data))
                continue
            field, _, value = line.partition(":")
            value = value[1:] if value.startswith(" ") else value
            if field == "event":
                event = value
            elif field == "data":
                data.append(value)

    def wait_for(self, predicate, seconds):
        """Events until one satisfies predicate(event, data); all of them returned."""
        seen = []
        deadline = time.time() + seconds
        while time.time() < deadline:
            item = self.next(timeout=max(0.1, deadline - time.time()))
            seen.append(item)
            if predicate(*item):
                return seen
        raise AssertionError(f"no such event within {seconds} s: {seen}")

    def close(self):
        self.response.close()
        self.socket.close()
        self.connection.close()


def log_in(client, user, password, source=None):
    """POST /api/v1/session; returns (answer, cookie header, csrf token)."""
    answer = client.request("POST", "/api/v1/session", {"user": user, "password": password},
                            source=source)
    cookie = ""
    set_cookie = answer.header("Set-Cookie")
    if set_cookie:
        cookie = set_cookie.split(";")[0]
    token = answer.json().get("csrf_token") if answer.status == 200 else None
    return answer, cookie, token
