#!/usr/bin/python3
"""The fleet page in a real browser (Debian's headless chromium through
python3-selenium) against `zendra-cli serve --http` with simulated scales, on
one engine (--engine sqlite|postgresql): log in, the table fills, an upload to
three scales shows progress and results (one scale refuses), the failed one is
filtered and retried, log-out; the page in Georgian; a device named with
markup shown as text; a device's page; a phone-sized screen; a wrong password;
the server restarting under the page. Screenshots go to the test's folder."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from api_harness import Client, Home, Server, run_tests  # noqa: E402

ARGS = None
SCALES = (81, 82, 83)
REFUSING = 83          # no simulator listens until the retry
MARKUP = 84            # named with markup, not served here
MARKUP_NAME = "<img src=x onerror=alert(1)>"


def browser_parts():
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if importlib.util.find_spec("selenium") is None:
        return None
    return (chromium, driver) if chromium and driver else None


class WebTest(unittest.TestCase):
    home = None
    server = None
    browser = None
    scales = []

    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        home = cls.home = Home(ARGS.cli, ARGS.engine)
        base = os.environ.get("ZENDRA_TEST_TMP") or tempfile.gettempdir()
        cls.shots = os.path.join(base, f"web-{ARGS.engine}")
        os.makedirs(cls.shots, exist_ok=True)
        print(f"screenshots: {cls.shots}", flush=True)
        for kind in ("PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"):
            home.cli("settings", "set", f"UPLDFiles/{kind}", "false")
        for number in (*SCALES, MARKUP):
            home.cli("device", "add", "--ip", f"127.0.9.{number}", "--type", "0", "--name",
                     MARKUP_NAME if number == MARKUP else f"Scale {number}")
        home.cli("device", "activate", *map(str, SCALES))
        # The administrator's uploads serve the scales too.
        home.admin("device", "activate", *map(str, SCALES))
        cls.server = Server(home)
        token = home.admin("token", "add", "--user", "svcx").stdout.strip().splitlines()[-1]
        api = Client(cls.server.port)
        assert api.request("PUT", "/api/v1/departments/1", {"name": "Dept"},
                           token=token).status in (200, 201)
        assert api.request("PUT", "/api/v1/groups/1", {"name": "Group", "department": 1},
                           token=token).status in (200, 201)
        for plu in (101, 102, 103):
            assert api.request("PUT", f"/api/v1/plus/{plu}", {"WGRP": 1, "PRICE": 2.5},
                               token=token).status in (200, 201)
        home.cli("bind", "10", "1", *map(str, SCALES))
        for number in SCALES:
            if number != REFUSING:
                cls.start_scale(number)
        chromium, driver = browser_parts()
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--window-size=1366,768",
                         "--lang=en-US", f"--user-data-dir={home.root}/chromium"):
            options.add_argument(argument)
        cls.browser = webdriver.Chrome(service=Service(driver), options=options)
        cls.browser.set_window_size(1366, 768)
        cls.url = f"http://127.0.0.1:{cls.server.port}/"

    @classmethod
    def start_scale(cls, number):
        scale = subprocess.Popen([ARGS.devsim, "scale", "--ip", f"127.0.9.{number}",
                                  "--num", str(number)], stdout=subprocess.PIPE, text=True)
        assert "listening" in scale.stdout.readline()
        cls.scales.append(scale)

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.quit()
        for scale in cls.scales:
            scale.terminate()
            scale.wait(10)
        if cls.server:
            cls.server.stop()
        if cls.home:
            cls.home.close()

    # Helpers
    def find(self, selector):
        from selenium.webdriver.common.by import By
        return self.browser.find_element(By.CSS_SELECTOR, selector)

    def find_all(self, selector):
        from selenium.webdriver.common.by import By
        return self.browser.find_elements(By.CSS_SELECTOR, selector)

    def wait(self, condition, seconds=30, what="condition"):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                value = condition()
                if value:
                    return value
            except Exception:  # the page may be re-rendering
                pass
            time.sleep(0.1)
        self.shot("failure.png")
        # What the server did meanwhile, for the reader of a failed run.
        if self.server:
            with open(self.server.log_path, encoding="utf-8", errors="replace") as log:
                print("server log (end):\n" + "".join(log.readlines()[-80:]), flush=True)
        self.fail(f"timed out waiting for {what}")

    def shot(self, name):
        path = os.path.join(self.shots, name)
        self.browser.save_screenshot(path)
        return path

    def visible(self, selector):
        return self.find(selector).is_displayed()

    def log_in(self, user, password):
        self.wait(lambda: self.visible("#login-form"), what="the log-in form")
        self.find("#login-user").clear()
        self.find("#login-user").send_keys(user)
        self.find("#login-password").clear()
        self.find("#login-password").send_keys(password)
        self.find("#login-submit").click()

    def rows(self):
        return {int(row.get_attribute("data-device")): row
                for row in self.find_all("#device-rows tr[data-device]")}

    def confirm(self):
        self.wait(lambda: self.visible("#confirm"), what="the confirmation")
        self.find("#confirm-ok").click()

    def run_to_end(self, button):
        self.find(button).click()
        self.confirm()
        self.wait(lambda: "finished" in self.find("#outcome").text.lower() or
                  "завершено" in self.find("#outcome").text, 120, "the job's end")

    def test_fleet_page(self):
        from selenium.common.exceptions import NoAlertPresentException
        from selenium.webdriver.support.ui import Select
        browser = self.browser
        browser.get(self.url)
        # Headers that keep foreign scripts and framing out.
        self.log_in("svcx", "not the password")
        self.wait(lambda: "Wrong" in self.find("#login-error").text, what="the refusal")
        self.log_in("svcx", "svcx")
        rows = self.wait(lambda: len(self.rows()) == 4 and self.rows(), what="the table")
        self.assertIn("Scale 81", rows[81].text)
        self.assertIn("Pole", rows[81].text)  # the type's name, not its code
        # Markup in a name is text: no image element, no alert.
        named = rows[MARKUP].find_elements("css selector", "a")[0]
        self.assertEqual(named.text, MARKUP_NAME)
        self.assertFalse(self.find_all("#device-rows img"))
        with self.assertRaises(NoAlertPresentException):
            browser.switch_to.alert.text
        # Every control has a name a screen reader can say.
        unnamed = browser.execute_script("""
            return [...document.querySelectorAll('input, select, button, a[href]')]
              .filter(c => c.offsetParent !== null)
              .filter(c => !(c.labels && c.labels.length) && !c.getAttribute('aria-label')
                           && !c.textContent.trim())
              .map(c => c.outerHTML);""")
        self.assertEqual(unnamed, [])
        # The monitor's states arrive.
        self.wait(lambda: "Answering" in self.rows()[81].text, 30, "a live state")

        # Upload everything to the three scales; one refuses.
        for number in SCALES:
            self.rows()[number].find_element("css selector", "input[type=checkbox]").click()
        self.run_to_end("#act-full")
        self.wait(lambda: self.rows()[81].find_element("css selector", "progress")
                  .get_attribute("value") == "100", 10, "full progress")
        rows = self.rows()
        self.assertIn("100%", rows[81].text)
        self.assertIn("com succesfully completed", rows[81].text)
        self.assertIn("connection error", rows[REFUSING].text)
        self.assertIn("2 succeeded, 1 failed", self.find("#outcome").text)
        self.shot("web-fleet.png")

        # Failed only, then retry it once its scale listens.
        self.find("#filter-failed").click()
        self.wait(lambda: list(self.rows()) == [REFUSING], what="the failed filter")
        self.start_scale(REFUSING)
        self.run_to_end("#act-retry")
        self.wait(lambda: not self.rows(), 10, "no failed device after the retry")
        self.find("#filter-failed").click()
        self.wait(lambda: "com succesfully completed" in self.rows()[REFUSING].text, 10,
                  "the retried result")

        # Search narrows the table; the device's page shows its log.
        self.find("#search").send_keys("127.0.9.82")
        self.wait(lambda: list(self.rows()) == [82], what="the search")
        self.find("#search").clear()
        self.find("#search").send_keys(" ")
        self.wait(lambda: len(self.rows()) == 4, what="all rows again")
        # The retried scale's page shows its log: the refusal, then the retry.
        self.rows()[REFUSING].find_element("css selector", "a").click()
        self.wait(lambda: self.visible("#device-view") and
                  len(self.find_all("#log-rows tr")) >= 2, what="the upload log")
        self.assertIn(f"Scale {REFUSING}", self.find("#device-heading").text)
        log = self.find("#log-rows").text
        self.assertIn("connection error", log)
        self.assertIn("com succesfully completed", log)
        # The chart has a bar place for each of the 30 days.
        self.assertEqual(len(self.find_all("#chart rect.bar")), 30)
        self.shot("web-device.png")
        self.find("#back").click()
        self.wait(lambda: self.visible("#fleet-view"), what="the table again")

        # Georgian, chosen with the switch.
        Select(self.find("#lang")).select_by_value("ka")
        self.wait(lambda: self.find("#title").text == "Zendra-ს მოწყობილობები",
                  what="Georgian texts")
        self.assertEqual(self.find("html").get_attribute("lang"), "ka")
        self.wait(lambda: "პასუხობს" in self.rows()[81].text, what="a Georgian state")
        self.assertIn("დავალება დასრულდა", self.find("#outcome").text)
        # Times in the page's language or in day.month.year, never with an AM/PM.
        self.assertNotRegex(self.rows()[81].text, r"\b[AP]M\b")
        self.shot("web-fleet-ka.png")
        Select(self.find("#lang")).select_by_value("ru")
        self.wait(lambda: self.find("#title").text == "Устройства Zendra", what="Russian texts")
        self.assertEqual(self.find("html").get_attribute("lang"), "ru")
        self.shot("web-fleet-ru.png")
        Select(self.find("#lang")).select_by_value("en")
        self.wait(lambda: self.find("#title").text == "Zendra devices", what="English again")

        # A phone-sized screen.
        browser.set_window_size(390, 844)
        self.wait(lambda: not self.visible("#devices th[data-sort=address]"),
                  what="the narrow layout")
        self.shot("web-fleet-phone.png")
        width = browser.execute_script("return document.documentElement.scrollWidth")
        self.assertLessEqual(width, 400)
        browser.set_window_size(1366, 768)

        # A request without the CSRF token is refused, even from the page's origin.
        status = browser.execute_async_script(
            "const done = arguments[0];"
            "fetch('/api/v1/jobs', {method: 'POST', headers: {'Content-Type': 'application/json'},"
            " body: JSON.stringify({kind: 'upload'})}).then(r => done(r.status));")
        self.assertEqual(status, 403)

        # The server restarts: the page says so, then asks to log in again.
        port = self.server.port
        self.server.process.terminate()
        self.server.process.wait(60)
        self.wait(lambda: self.visible("#banner") and "reconnect" in self.find("#banner").text,
                  30, "the reconnecting banner")
        self.__class__.server = Server(self.home, port=port)
        self.wait(lambda: self.visible("#login-form") and
                  "log in again" in self.find("#login-error").text, 30, "the log-in again")
        # This time by keyboard alone: type, Tab, type, Enter.
        from selenium.webdriver.common.keys import Keys
        self.find("#login-user").clear()
        self.find("#login-user").send_keys("svcx", Keys.TAB, "svcx", Keys.ENTER)
        self.wait(lambda: self.visible("#fleet-view") and len(self.rows()) == 4,
                  what="the table after the restart")
        self.find("#logout").click()
        self.wait(lambda: self.visible("#login-form"), what="the log-out")
        self.assertEqual(browser.get_cookies(), [])
        # A logged-out page keeps nothing of the session's devices.
        self.assertEqual(self.rows(), {})
        self.shot("web-logged-out.png")

    def test_language_from_the_browser(self):
        cases = [("ka,en;q=0.5", "ka"), ("ru-RU,ru;q=0.9", "ru"), ("de,ka;q=0.2", "ka"),
                 ("de", "en"), ("en;q=0.1,ru;q=0.8", "ru")]
        client = Client(self.server.port)
        for header, expected in cases:
            with self.subTest(header=header):
                answer = client.request("GET", "/api/v1/texts",
                                        headers={"Accept-Language": header})
                self.assertEqual(answer.json()["lang"], expected)
        page = client.request("GET", "/")
        policy = page.header("Content-Security-Policy")
        self.assertIn("script-src 'self'", policy)
        self.assertIn("frame-ancestors 'none'", policy)
        self.assertEqual(page.header("X-Content-Type-Options"), "nosniff")
        self.assertNotIn("<script>", page.body.decode())


if __name__ == "__main__":
    run_tests(lambda args: globals().update(ARGS=args),
              lambda: None if browser_parts() else
              "chromium, chromedriver or python3-selenium is missing")
