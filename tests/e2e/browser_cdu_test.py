"""The browser CDU in a real browser: the application serving it, the simulator stand-in on the
bus and headless Chromium on loopback, driven over its DevTools protocol.

The page pairs with the code the application logs, shows the menu FMC, a tap beside the
stand-in in the target list selects it, its IDENT page appears in the page's text, and taps on
"A" and LSK 1L reach the stand-in. With --screenshots DIR it also saves the page in portrait and
in landscape. Binds the fixed ports UDP 2425 and TCP 18400.
"""

import argparse
import asyncio
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "desktop"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "browser"))
import cdp  # noqa: E402
import rcdu_desktop as desk  # noqa: E402

ARGS = None
PORT = 18400


def start_application():
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="rcdu-config-")
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["QT_LOGGING_RULES"] = "rcdu.serve.info=true"
    return desk.Program([ARGS.app, "--serve", str(PORT)], env)


class BrowserCDU(unittest.TestCase):
    def setUp(self):
        self.app = start_application()
        self.addCleanup(self.app.stop)
        line = self.app.output.wait_for(lambda l: cdp.PAIRING_CODE.search(l), 30)
        self.assertIsNotNone(line, "the application logged no pairing code")
        self.code = cdp.PAIRING_CODE.search(line).group(1)
        self.sim = desk.Program([ARGS.sim, "--no-multicast", "--to", "127.0.0.1:2425"])
        self.addCleanup(self.sim.stop)
        self.browser = cdp.Chromium(ARGS.chromium)
        self.addCleanup(self.browser.stop)

    def test_pair_select_the_simulator_and_press_its_keys(self):
        asyncio.run(self.session())

    async def session(self):
        page = await self.browser.new_page(f"http://127.0.0.1:{PORT}/")
        try:
            await page.viewport(768, 1024)
            screen = cdp.screen_text_js()
            # No code in the address: the page asks for it.
            self.assertTrue(
                await page.wait_for("!document.getElementById('pairing').hidden"), "no code asked"
            )
            await page.evaluate(
                f"document.getElementById('code').value = '{self.code}';"
                "document.getElementById('pair-form').requestSubmit(); true"
            )
            self.assertTrue(
                await page.wait_for(f"{screen}.includes('CONNECT TO FMC')", 20),
                "the menu FMC's target list never showed in the page",
            )
            await page.tap(cdp.key_selector("LK0"))
            self.assertIsNotNone(
                self.sim.output.wait_for(lambda l: l.startswith("subscribed 127.0.0.1:2425"), 10),
                "the stand-in was never subscribed",
            )
            self.assertTrue(
                await page.wait_for(f"{screen}.includes('737-800')", 10),
                "the stand-in's IDENT page never showed in the page",
            )
            await page.tap(cdp.key_selector("A"))
            self.assertIsNotNone(
                self.sim.output.wait_for(lambda l: l == "key 0x21001F60", 5), "key A"
            )
            await page.tap(cdp.key_selector("LK0"))
            self.assertIsNotNone(
                self.sim.output.wait_for(lambda l: l == "key 0x21001F21", 5), "LSK 1L"
            )
            # A reload pairs again with the session's token, without the code.
            await page.evaluate("location.reload(); true")
            self.assertTrue(await page.wait_for(f"{screen}.includes('737-800')", 10))
            self.assertTrue(await page.evaluate("document.getElementById('pairing').hidden"))
            if ARGS.screenshots:
                await self.screenshots(page)
            # The application gone, the page says so.
            self.app.stop()
            self.assertTrue(
                await page.wait_for(
                    "!document.getElementById('nolink').classList.contains('hidden')", 10
                ),
                "no NO LINK after the application ended",
            )
        finally:
            await page.close()

    async def screenshots(self, page):
        os.makedirs(ARGS.screenshots, exist_ok=True)
        for name, width, height in (("portrait", 768, 1024), ("landscape", 1024, 768)):
            await page.viewport(width, height)
            await asyncio.sleep(0.5)
            await page.screenshot(os.path.join(ARGS.screenshots, f"browser-cdu-{name}.png"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--screenshots")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
