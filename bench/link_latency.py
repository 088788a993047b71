#!/usr/bin/env python3
"""Latency of the link, measured black-box on the running application and the X server.

Run through bench/link-latency, which builds the optimised application and the simulator
stand-in, takes the fixed-ports lock and provides an X server. Four measurements, each over
--samples samples, reported as p50, p99 and max in milliseconds:

  arrival-to-pixel   a screen cell sent by a bus peer -> the changed pixels on the X server
  key-to-datagram    a synthetic click on a key (XTest) -> the peer receives the key's MID
  key-to-echo stream a click -> the stand-in's scratchpad echo reaches the pixels (bus stream)
  key-to-echo html   the same with the HTML aircraft, whose page is fetched over HTTP

Pixels are detected with the X DAMAGE extension: the server reports every rectangle the
application puts on its window, and only rectangles over the character screen count. The
detector's own delay (a drawing request of this script -> its damage event read back) is
measured first and reported beside the figures; it is not subtracted.

The first two use a bus peer written here from the datagram description; the key-to-echo runs
use the stand-in tools/fmc-sim. Each phase starts a fresh application.
"""

import argparse
import json
import os
import random
import select
import socket
import struct
import sys
import threading
import time

from Xlib import X, display
from Xlib.ext import damage, xtest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "desktop"))
import rcdu_desktop as desk  # noqa: E402

BUS_PORT = 2425
NODE_XPLANE = 0x08040100
MID_SUBSCRIBE = 0x01000102
MID_ANNOUNCE = 0x02010101
MID_FMC_TYPE = 0x22011F00
MID_CELL = 0x2B021FFF
MID_KEY_A = 0x21001F60
FMC_X737 = 0x01000001
HTML_AIRCRAFT = 0x01000004

KEY_CLR_CENTRE = (457.5, 729.0)  # the last key of the letter grid
WHITE = 0xFFFFFFFF


def now_ms():
    return time.perf_counter() * 1000.0


def datagram(*messages):
    """A bus datagram of the X-Plane kind: the 24-byte header, then MID and payload each."""
    body = b"".join(struct.pack("<I", mid) + payload for mid, payload in messages)
    return struct.pack("<I12xII", NODE_XPLANE, 24 + len(body), len(messages)) + body


def messages_of(data):
    """The MIDs of a received datagram, as far as its length allows."""
    if len(data) < 24:
        return []
    length, count = struct.unpack_from("<II", data, 16)
    mids, offset = [], 24
    while offset + 4 <= min(length, len(data)) and len(mids) < count:
        mid = struct.unpack_from("<I", data, offset)[0]
        mids.append(mid)
        offset += 4 + ((mid >> 14) & 0x3FC)
    return mids


class BusPeer:
    """A simulator on the far side of the bus: announces once a second to the application."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.app = ("127.0.0.1", BUS_PORT)
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._announce, daemon=True)
        self.thread.start()

    def _announce(self):
        while not self.stopped.is_set():
            self.send(datagram((MID_ANNOUNCE, struct.pack("<I", NODE_XPLANE))))
            self.stopped.wait(1.0)

    def send(self, data):
        self.sock.sendto(data, self.app)

    def wait_for_mid(self, mid, timeout):
        """Time (ms) at which a datagram holding the MID arrived; None after the time-out."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            ready, _, _ = select.select([self.sock], [], [], remaining)
            if not ready:
                return None
            data = self.sock.recv(2048)
            arrived = now_ms()
            if mid in messages_of(data):
                return arrived

    def stop(self):
        self.stopped.set()
        self.thread.join()
        self.sock.close()


class Detector:
    """Damage on the application's window, the screen area only, and synthetic clicks."""

    def __init__(self, app):
        self.display = display.Display()
        if not self.display.has_extension("DAMAGE"):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.display.damage_query_version()
        self.damage_event = self.display.extension_event.DamageNotify
        self.app = app
        self.window = self.display.create_resource_object("window", int(app.window))
        self.window.damage_create(damage.DamageReportRawRectangles)
        geometry = app.geometry()
        panel_top = geometry["HEIGHT"] - desk.PANEL_SIZE[1]
        x, y, w, h = desk.SCREEN_AREA
        self.screen_rect = (x, panel_top + y, w, h)
        self.origin = app.panel_origin()
        self.display.sync()

    def _over_screen(self, area):
        x, y, w, h = self.screen_rect
        return area.x < x + w and area.x + area.width > x and area.y < y + h and area.y + area.height > y

    def discard(self):
        """Reads and forgets every event that is waiting."""
        self.display.sync()
        while self.display.pending_events():
            self.display.next_event()

    def wait_for_pixels(self, timeout, window=None):
        """Time (ms) of the first damage over the screen area; None after the time-out."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type & 0x7F == self.damage_event:
                    if window is not None or self._over_screen(event.area):
                        return now_ms()
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.display.fileno()], [], [], remaining)

    def settle(self, quiet=0.5, timeout=10):
        """Waits until the screen area has not changed for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.wait_for_pixels(quiet) is None:
                return
        raise RuntimeError("the screen never settled")

    def press(self, point):
        """Moves to the key and presses the button; the click completes with release()."""
        x, y = int(self.origin[0] + point[0]), int(self.origin[1] + point[1])
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        self.display.sync()

    def release(self):
        """Releases the button, which is when a key acts; returns the time it was sent."""
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.flush()
        return now_ms()

    def own_delay(self, samples):
        """The detector's delay: a rectangle drawn by this script -> its damage event read."""
        screen = self.display.screen()
        probe = screen.root.create_window(
            0, 0, 16, 16, 0, screen.root_depth, override_redirect=True,
            background_pixel=screen.black_pixel)
        probe.map()
        probe.damage_create(damage.DamageReportRawRectangles)
        gc = probe.create_gc(foreground=screen.white_pixel)
        self.display.sync()
        delays = []
        for i in range(samples):
            self.discard()
            gc.change(foreground=screen.white_pixel if i % 2 else screen.black_pixel)
            start = now_ms()
            probe.fill_rectangle(gc, 0, 0, 16, 16)
            self.display.flush()
            seen = self.wait_for_pixels(2.0, window=probe)
            if seen is not None:
                delays.append(seen - start)
        probe.destroy()
        self.display.sync()
        return delays


def summary(values):
    if not values:
        return {"n": 0}
    ordered = sorted(values)

    def pct(p):
        return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]

    return {"n": len(ordered), "p50": pct(50), "p99": pct(99), "max": ordered[-1]}


def start_app(binary):
    app = desk.Application(binary)
    app.wait_for_window()
    return app


def select_first_target(app, detector, subscribed, timeout=30):
    """Clicks beside the first listed target until the simulator reports a subscription."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        detector.press(desk.LEFT_KEY_CENTRES[0])
        detector.release()
        if subscribed(1.0):
            return
    raise RuntimeError("the simulator was never subscribed")


def pause():
    # Random gaps, so samples do not lock onto the application's timers.
    time.sleep(random.uniform(0.02, 0.06))


def bus_phase(args, results):
    app = start_app(args.app)
    peer = BusPeer()
    try:
        detector = Detector(app)
        results["detector"] = summary(detector.own_delay(args.samples))
        select_first_target(
            app, detector, lambda t: peer.wait_for_mid(MID_SUBSCRIBE, t) is not None)
        peer.send(datagram((MID_FMC_TYPE, struct.pack("<I", FMC_X737))))
        detector.settle()

        arrival = []
        for i in range(args.samples):
            detector.discard()
            chr_ = b"A" if i % 2 else b"B"
            cell = struct.pack("<BBBcI", 5, 10, 26, chr_, WHITE)
            start = now_ms()
            peer.send(datagram((MID_CELL, cell)))
            seen = detector.wait_for_pixels(2.0)
            if seen is not None:
                arrival.append(seen - start)
            pause()
        results["arrival-to-pixel"] = summary(arrival)

        key = []
        for _ in range(args.samples):
            detector.press(desk.KEY_A_CENTRE)
            start = detector.release()
            seen = peer.wait_for_mid(MID_KEY_A, 2.0)
            if seen is not None:
                key.append(seen - start)
            pause()
        results["key-to-datagram"] = summary(key)
    finally:
        peer.stop()
        app.stop()


def echo_phase(args, results, name, sim_options):
    app = start_app(args.app)
    sim = desk.Program([args.sim, "--no-multicast", "--to", f"127.0.0.1:{BUS_PORT}", *sim_options])
    try:
        detector = Detector(app)
        select_first_target(
            app, detector,
            lambda t: sim.output.wait_for(lambda l: l.startswith("subscribed"), t) is not None)
        # The stand-in's first page, and for the HTML aircraft its first fetched page.
        detector.settle(quiet=1.5, timeout=20)
        echo = []
        for i in range(args.samples):
            detector.discard()
            detector.press(KEY_CLR_CENTRE if i % 2 else desk.KEY_A_CENTRE)
            start = detector.release()
            seen = detector.wait_for_pixels(3.0)
            if seen is not None:
                echo.append(seen - start)
            pause()
        results[name] = summary(echo)
    finally:
        sim.stop()
        app.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--samples", type=int, default=200)
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()

    results = {}
    bus_phase(args, results)
    echo_phase(args, results, "key-to-echo stream", [])
    echo_phase(args, results, "key-to-echo html", ["--fmc-type", f"0x{HTML_AIRCRAFT:08X}"])

    print(f"{'measurement':<22}{'n':>5}{'p50 ms':>10}{'p99 ms':>10}{'max ms':>10}")
    for name in ["detector", "arrival-to-pixel", "key-to-datagram", "key-to-echo stream",
                 "key-to-echo html"]:
        s = results.get(name, {"n": 0})
        if s["n"]:
            print(f"{name:<22}{s['n']:>5}{s['p50']:>10.2f}{s['p99']:>10.2f}{s['max']:>10.2f}")
        else:
            print(f"{name:<22}{0:>5}   no samples")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(results, out, indent=2)
    missing = [name for name, s in results.items() if s["n"] < args.samples]
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
