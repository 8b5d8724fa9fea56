#!/usr/bin/python3
"""The fleet page's first load with 1,000 devices on loopback: headless
chromium opens the page with a live session, and the browser's own timing
(performance mark 'zendra-table-filled', milliseconds since navigation start)
says when the table was filled. Prints the median in seconds.

Usage: bench/fleet_page.py --cli BUILD/zendra-cli [--runs N] [--devices N]"""

import argparse
import os
import shutil
import sqlite3
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "http"))
from api_harness import Home, Server  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--devices", type=int, default=1000)
    args = parser.parse_args()
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    home = Home(os.path.abspath(args.cli), "sqlite")
    server = browser = None
    try:
        home.cli("device", "list")  # creates the database
        base = home.cli("settings", "get", "Communication/BASEDIR").stdout.strip()
        with sqlite3.connect(os.path.join(base, "orvane.db")) as db:
            users = [row[0] for row in db.execute("select USERID from USERS")]
            for number in range(1, args.devices + 1):
                # Loopback addresses only: the server's monitor pings them.
                ip = f"127.2.{number // 250}.{number % 250 + 1}"
                db.execute("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                           "UPLDActive) values (?, ?, 0, ?, 75, 0, 0, 0)",
                           (number, ip, f"Shop {number // 20} scale {number}"))
                for user in users:
                    db.execute("insert into USERCNF (USERID, ScaleNUM, UPLDActive) "
                               "values (?, ?, ?)", (user, number, number % 2))
        server = Server(home)
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--window-size=1366,768",
                         f"--user-data-dir={home.root}/chromium"):
            options.add_argument(argument)
        browser = webdriver.Chrome(service=Service(shutil.which("chromedriver")),
                                   options=options)
        url = f"http://127.0.0.1:{server.port}/"
        browser.get(url)
        browser.execute_async_script(
            "const done = arguments[0];"
            "fetch('/api/v1/session', {method: 'POST', headers: {'Content-Type': "
            "'application/json'}, body: JSON.stringify({user: 'svcx', password: 'svcx'})})"
            ".then(r => done(r.status));")
        times = []
        for _ in range(args.runs + 1):  # the first run warms the caches
            browser.get("about:blank")
            browser.get(url)
            deadline = time.time() + 30
            filled = None
            while time.time() < deadline and filled is None:
                filled = browser.execute_script(
                    "const m = performance.getEntriesByName('zendra-table-filled');"
                    "return m.length ? m[0].startTime : null;")
                time.sleep(0.02)
            if filled is None:
                sys.exit("the table was not filled")
            rows = browser.execute_script(
                "return document.querySelectorAll('#device-rows tr[data-device]').length")
            if rows == 0:
                sys.exit("the table is empty")
            times.append(filled / 1000.0)
        print(f"{statistics.median(times[1:]):.3f}")
    finally:
        if browser:
            browser.quit()
        if server:
            server.stop()
        home.close()


if __name__ == "__main__":
    main()
