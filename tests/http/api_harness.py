"""Harness of the HTTP API tests: a private home and database for one engine
(SQLite, or a scratch PostgreSQL database on ZENDRA_TEST_PG_URL), zendra-cli
commands, a running `zendra-cli serve --http`, and a client whose every answer is
checked against the server's own openapi.json with python3-jsonschema."""

import argparse
import copy
import http.client
import json
import os
import re
import secrets
import shutil
import socket
import sqlite3
import subprocess
import tempfile
import sys
import time
import unittest
import urllib.parse

import jsonschema

SKIP = 77


class Home:
    """XDG folders, English texts and the database of one engine."""

    def __init__(self, cli, engine):
        self.cli_path = cli
        self.engine = engine
        base = os.environ.get("ZENDRA_TEST_TMP") or tempfile.gettempdir()
        os.makedirs(base, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="zendra-http-", dir=base)
        self.env = dict(os.environ)
        for name, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                          ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "Kalvex"))
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "Kalvex", "zendra.lng"), "w") as f:
            f.write("!R\n")  # English texts
        self.pg_admin = None
        self.pg_name = None
        if engine == "postgresql":
            url = os.environ.get("ZENDRA_TEST_PG_URL")
            if not url:
                raise SystemExit(SKIP)
            self.pg_admin = url
            self.pg_name = "zendra_http_" + secrets.token_hex(4)
            self.psql(f"create database {self.pg_name}")
            parts = urllib.parse.urlsplit(url)
            self.pg_url = urllib.parse.urlunsplit(parts._replace(path="/" + self.pg_name))
            self.cli("settings", "set", "Communication/DatabaseURL", self.pg_url)

    def close(self):
        if self.pg_name:
            self.psql(f"alter database {self.pg_name} allow_connections true")
            self.psql("select pg_terminate_backend(pid) from pg_stat_activity "
                      f"where datname = '{self.pg_name}'")
            self.psql(f"drop database if exists {self.pg_name}")
        shutil.rmtree(self.root, ignore_errors=True)

    def psql(self, statement, url=None):
        return subprocess.run(["psql", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                               url or self.pg_admin, "-c", statement],
                              check=True, capture_output=True, text=True).stdout

    def cli(self, *args, password=None, new_password=None, check=True):
        env = dict(self.env)
        if password is not None:
            env["ZENDRA_PASSWORD"] = password
        if new_password is not None:
            env["ZENDRA_NEW_PASSWORD"] = new_password
        done = subprocess.run([self.cli_path, *args], env=env, capture_output=True, text=True,
                              timeout=120)
        if check and done.returncode != 0:
            raise AssertionError(f"zendra-cli {' '.join(args)} failed: {done.stderr}")
        return done

    def admin(self, *args, **kwargs):
        """A command as the built-in administrator."""
        return self.cli("--login", "svcx", *args, password="svcx", **kwargs)

    def sql(self, statement):
        """Runs SQL on the catalogue database (test set-up only)."""
        if self.engine == "postgresql":
            return self.psql(statement, url=self.pg_url)
        base = self.cli("settings", "get", "Communication/BASEDIR").stdout.strip()
        with sqlite3.connect(os.path.join(base, "orvane.db"), timeout=30) as db:
            db.executescript(statement)
        return ""

    def scalar(self, query):
        """The first column of the first row of a query on the catalogue database."""
        if self.engine == "postgresql":
            return self.psql(query, url=self.pg_url).strip()
        base = self.cli("settings", "get", "Communication/BASEDIR").stdout.strip()
        with sqlite3.connect(os.path.join(base, "orvane.db"), timeout=30) as db:
            return str(db.execute(query).fetchone()[0])


class Server:
    """zendra-cli serve --http on a free loopback port; its output is kept."""

    def __init__(self, home, extra=(), port=0):
        self.home = home
        self.log_path = os.path.join(home.root, "serve.log")
        self.log = open(self.log_path, "a+")
        start = self.log.seek(0, os.SEEK_END)  # a restarted server appends
        self.process = subprocess.Popen([home.cli_path, "serve", "--http", f"127.0.0.1:{port}",
                                         *extra],
                                        env=home.env, stdout=self.log, stderr=subprocess.STDOUT,
                                        text=True)
        deadline = time.time() + 60
        while time.time() < deadline:
            match = re.search(r"HTTP API on https?://127\.0\.0\.1:(\d+)", self.output()[start:])
            if match:
                self.port = int(match.group(1))
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError("the server did not start:\n" + self.output())

    def output(self):
        with open(self.log_path) as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(60)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.log.close()


def _nullable(schema):
    """OpenAPI 3.0 'nullable' as JSON Schema (null allowed beside the type)."""
    if isinstance(schema, dict):
        schema = {k: _nullable(v) for k, v in schema.items()}
        if schema.pop("nullable", False):
            return {"anyOf": [{"type": "null"}, schema]}
        return schema
    if isinstance(schema, list):
        return [_nullable(item) for item in schema]
    return schema


class OpenApi:
    """The server's description: finds the operation and response of an answer
    and validates the body against the response schema."""

    def __init__(self, document):
        self.document = _nullable(copy.deepcopy(document))
        self.paths = []
        for template, item in self.document["paths"].items():
            pattern = "^" + re.sub(r"\{[^}]+\}", "[^/]+", re.escape(template).replace(
                r"\{", "{").replace(r"\}", "}")) + "$"
            self.paths.append((re.compile(pattern), template, item))

    def check(self, method, path, status, content_type, body):
        route = path.split("?")[0]
        for pattern, template, item in self.paths:
            if not pattern.match(route):
                continue
            operation = item.get(method.lower())
            if operation is None:
                assert status == 405, f"{method} {template} is not documented, got {status}"
                return
            responses = operation["responses"]
            assert str(status) in responses, f"{method} {template}: status {status} undocumented"
            content = responses[str(status)].get("content")
            if not content:
                assert not body, f"{method} {template} {status} has an undocumented body"
                return
            kind = content_type.split(";")[0].strip()
            assert kind in content, f"{method} {template} {status}: {kind} undocumented"
            if kind == "application/json":
                schema = dict(content[kind]["schema"])
                schema["components"] = self.document["components"]
                jsonschema.validate(json.loads(body), schema)
            return
        # Unknown paths answer 404 with the error object.
        assert status == 404, f"{method} {route}: undocumented path answered {status}"
        error = dict(self.document["components"]["schemas"]["Error"])
        error["components"] = self.document["components"]
        jsonschema.validate(json.loads(body), error)


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body)

    def header(self, name):
        return self.headers.get(name.lower(), "")


class Client:
    def __init__(self, port, openapi=None):
        self.port = port
        self.openapi = openapi

    def request(self, method, path, body=None, token=None, headers=None, raw=None, source=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120,
                                                source_address=(source, 0) if source else None)
        sent = dict(headers or {})
        if token:
            sent["Authorization"] = "Bearer " + token
        data = raw
        if body is not None:
            data = json.dumps(body).encode()
            sent.setdefault("Content-Type", "application/json")
        connection.request(method, path, body=data, headers=sent)
        response = connection.getresponse()
        answer = Answer(response.status, {k.lower(): v for k, v in response.getheaders()},
                        response.read())
        connection.close()
        if self.openapi:
            self.openapi.check(method, path, answer.status, answer.header("Content-Type"),
                               answer.body)
        return answer


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_tests(take_args, missing=None):
    """Parses --engine, --cli and --devsim, gives them to take_args and runs the
    module's tests; exits with SKIP when missing() names what is not here, or
    when the PostgreSQL run has no server."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", choices=("sqlite", "postgresql"), required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--devsim", required=True)
    args, rest = parser.parse_known_args()
    reason = missing() if missing else None
    if reason:
        print(f"skipped: {reason}")
        sys.exit(SKIP)
    if args.engine == "postgresql" and not os.environ.get("ZENDRA_TEST_PG_URL"):
        print("skipped: set ZENDRA_TEST_PG_URL for the PostgreSQL run")
        sys.exit(SKIP)
    take_args(args)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


def self_signed_tls(home):
    """A certificate and key for 127.0.0.1 in the home, set as the server's TLS
    files (the key still readable by others: callers chmod it)."""
    cert, key = (os.path.join(home.root, name) for name in ("cert.pem", "key.pem"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    home.cli("settings", "set", "ServerOptions/HttpCertificate", cert)
    home.cli("settings", "set", "ServerOptions/HttpKey", key)
    return cert, key
