"""The real application and the simulator stand-in on a real X server, over loopback.

A user's session: the stand-in appears in the target list, a click beside it selects it, its
page is drawn and keys reach it (SimulatorSession); once it has gone quiet its page is marked
NO LINK, and after the bus's full minute the menu FMC comes back (SilentSimulator, a minute of real time that ctest runs on its
own, labelled slow). Run by ctest with the paths of both programs and the class to run.
"""

import argparse
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "desktop"))
import rcdu_desktop as desk  # noqa: E402

ARGS = None


def is_green(r, g, b):
    return g > 180 and r < 90 and b < 90


def is_dimmed_green(r, g, b):
    return g > 70 and r < 50 and b < 50


def is_orange(r, g, b):
    return r > 200 and 170 < g < 240 and b < 140


class SessionTest(unittest.TestCase):
    """The application started on the waiting page, and the steps the sessions share."""

    def setUp(self):
        self.app = desk.Application(ARGS.app)
        self.addCleanup(self.app.stop)
        self.app.wait_for_window()
        # After the one-second lamp test the waiting page stays.
        self.waiting_page = self.app.settled_screenshot()

    def start_simulator(self, *options):
        sim = desk.Program([ARGS.sim, "--no-multicast", "--to", "127.0.0.1:2425", *options])
        self.addCleanup(sim.stop)
        return sim

    def wait_until(self, condition, timeout, what):
        if not desk.wait_until(condition, timeout):
            self.fail(f"timed out waiting for {what}")

    def select_first_target(self, sim):
        # The target list replaces the waiting page once the announce has arrived.
        self.wait_until(
            lambda: desk.differing_pixels(self.app.screenshot(), self.waiting_page, desk.SCREEN_AREA)
            > 200,
            10,
            "the target list",
        )
        self.app.click(desk.LEFT_KEY_CENTRES[0])
        self.assertIsNotNone(
            sim.output.wait_for(lambda l: l.startswith("subscribed 127.0.0.1:2425"), 10),
            "the stand-in was never subscribed",
        )
        # Its IDENT page has a date in green, a colour the menu FMC never draws.
        self.wait_until(
            lambda: desk.count_pixels(self.app.screenshot(), desk.SCREEN_AREA, is_green) > 50,
            10,
            "the stand-in's page on screen",
        )


class SimulatorSession(SessionTest):
    def test_select_and_fly_the_simulator(self):
        sim = self.start_simulator()
        self.select_first_target(sim)

        self.app.click(desk.KEY_A_CENTRE)
        self.assertIsNotNone(sim.output.wait_for(lambda l: l == "key 0x21001F60", 5), "key A")
        self.app.click(desk.LEFT_KEY_CENTRES[1])
        self.assertIsNotNone(sim.output.wait_for(lambda l: l == "key 0x21001F22", 5), "LSK 2L")

    def test_the_html_aircraft_page_follows_its_keys(self):
        sim = self.start_simulator("--fmc-type", "0x01000004")
        self.assertIsNotNone(sim.output.wait_for(lambda l: l == "http 18387", 10), "no page served")
        self.select_first_target(sim)
        ident_page = self.app.screenshot()
        # POS INIT> beside the last right key turns the page.
        self.app.click(desk.RIGHT_KEY_CENTRES[5])
        self.assertIsNotNone(sim.output.wait_for(lambda l: l == "key 0x21001F36", 5), "LSK 6R")
        self.wait_until(
            lambda: desk.differing_pixels(self.app.screenshot(), ident_page, desk.SCREEN_AREA) > 200,
            5,
            "the next page polled from the stand-in",
        )

    def test_type_on_the_computer_keyboard(self):
        sim = self.start_simulator()
        self.select_first_target(sim)
        # A word, then F1 for the first left line-select key, each as the mouse would press it.
        self.app.press_keys("k", "j", "f", "k", "F1")
        for key in ("0x21001F6A", "0x21001F69", "0x21001F65", "0x21001F6A", "0x21001F21"):
            self.assertIsNotNone(
                sim.output.wait_for(lambda l, key=key: l == f"key {key}", 5), f"key {key}"
            )
        keys = [line for line in sim.output.seen if line.startswith("key ")]
        self.assertEqual(
            keys,
            ["key 0x21001F6A", "key 0x21001F69", "key 0x21001F65", "key 0x21001F6A", "key 0x21001F21"],
            "each key once, in order",
        )

    def test_quit_from_the_keyboard(self):
        self.app.press_keys("ctrl+q")
        self.assertEqual(self.app.process.wait(timeout=10), 0)


class SilentSimulator(SessionTest):
    # The controller's tests age targets on a settable clock; this one checks the real minute.
    def test_a_silent_simulator_gives_way_to_the_menu_after_a_minute(self):
        sim = self.start_simulator()
        self.select_first_target(sim)
        sim.stop()
        silenced = time.monotonic()
        # The bus keeps a silent target for 60 s; the menu FMC comes back after that.
        time.sleep(55)
        silent_page = self.app.screenshot()
        self.assertGreater(
            desk.count_pixels(silent_page, desk.SCREEN_AREA, is_dimmed_green),
            50,
            "the page left before the target aged out",
        )
        self.assertGreater(
            desk.count_pixels(silent_page, desk.SCREEN_AREA, is_orange),
            50,
            "no NO LINK mark over the silent simulator's page",
        )
        self.wait_until(
            lambda: desk.differing_pixels(self.app.screenshot(), self.waiting_page, desk.SCREEN_AREA)
            == 0,
            20,
            "the menu FMC's waiting page",
        )
        self.assertGreaterEqual(time.monotonic() - silenced, 60)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
