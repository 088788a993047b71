#!/usr/bin/env python3
"""Figures of the browser CDU, measured in headless Chromium against the running application.

Latency: a bus peer of this script announces itself, a page selects it, and then it changes one
screen cell at a time over the bus; the page's DOM records when each new character appears. The
figure is the time from the datagram leaving the peer to the text in the DOM, p50 and p99 over
the changes. It includes the wait for the application's 0.1 s bus tick, which drains the bus.

Usage: five pages connected while the simulator stand-in streams its page ten times a second;
the application's CPU (share of one core) and resident memory with none and with five.

Run it under the fixed-ports lock (UDP 2425, TCP 18400):
  flock /tmp/rcdu-fixed-ports.lock bench/browser_cdu_usage.py --app ... --sim ...
"""

import argparse
import asyncio
import os
import random
import socket
import statistics
import struct
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "tools", "desktop"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "browser"))
import cdp  # noqa: E402
import rcdu_desktop as desk  # noqa: E402
from app_usage import measure  # noqa: E402

PORT = 18400
NODE_WORD = 0x08040100
MID_ANNOUNCE = 0x02010101
MID_SUBSCRIBE = 0x01000102
MID_FMC_TYPE = 0x22011F00
MID_CELL = 0x2B021FFF
X737 = 0x01000001
CHANGE_ROW = 5


def datagram(*messages):
    body = b"".join(struct.pack("<I", mid) + payload for mid, payload in messages)
    return struct.pack("<I12xII", NODE_WORD, 24 + len(body), len(messages)) + body


class BusPeer:
    """A simulator of this script's own: announces itself and writes cells when subscribed."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.settimeout(0.2)
        self.subscribed = threading.Event()
        self.running = True
        threading.Thread(target=self._run, daemon=True).start()

    def send(self, *messages):
        self.socket.sendto(datagram(*messages), ("127.0.0.1", 2425))

    def _run(self):
        last_announce = 0.0
        while self.running:
            if time.monotonic() - last_announce > 1.0:
                self.send((MID_ANNOUNCE, struct.pack("<I", NODE_WORD)))
                if self.subscribed.is_set():
                    self.send((MID_FMC_TYPE, struct.pack("<I", X737)))
                last_announce = time.monotonic()
            try:
                data, _ = self.socket.recvfrom(2048)
            except socket.timeout:
                continue
            if len(data) >= 28 and struct.unpack_from("<I", data, 24)[0] == MID_SUBSCRIBE:
                self.subscribed.set()

    def cell(self, col, char):
        payload = struct.pack("<BBBBI", CHANGE_ROW, col, 26, ord(char), 0xFFFFFFFF)
        self.send((MID_CELL, payload))

    def stop(self):
        self.running = False


def start_application(app):
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="rcdu-config-")
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["QT_LOGGING_RULES"] = "rcdu.serve.info=true"
    program = desk.Program([app, "--serve", str(PORT)], env)
    line = program.output.wait_for(lambda l: cdp.PAIRING_CODE.search(l), 30)
    return program, cdp.PAIRING_CODE.search(line).group(1)


RECORD_CHANGES = """(() => {
  window.changeLog = [];
  cdu.cells[%d].forEach((cell, col) => { cell.dataset.col = col; });
  new MutationObserver((records) => {
    const now = performance.timeOrigin + performance.now();
    for (const record of records) {
      const cell = record.target;
      if (cell.dataset && cell.dataset.col !== undefined)
        changeLog.push([+cell.dataset.col, cell.textContent, now]);
    }
  }).observe(document.getElementById('screen'), { subtree: true, childList: true });
  return true;
})()""" % CHANGE_ROW


async def open_paired(browser, code):
    page = await browser.new_page(f"http://127.0.0.1:{PORT}/#code={code}")
    await page.viewport(768, 1024)
    if not await page.wait_for("cdu.state !== null", 20):
        raise RuntimeError("the page never paired")
    return page


async def latency(args, browser, code, changes):
    peer = BusPeer()
    try:
        page = await open_paired(browser, code)
        if not await page.wait_for(f"{cdp.screen_text_js()}.includes('CONNECT TO FMC')", 20):
            raise RuntimeError("no target list")
        await page.tap(cdp.key_selector("LK0"))
        if not peer.subscribed.wait(10):
            raise RuntimeError("never subscribed")
        if not await page.wait_for("cdu.state.panel === 'TWRCDUX737'", 10):
            raise RuntimeError("no X737 panel")
        await page.evaluate(RECORD_CHANGES)
        sent = []
        letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
        for index in range(changes):
            col, char = index % 20, letters[(index // 20) % 26]
            sent.append((col, char, time.time() * 1000.0))
            peer.cell(col, char)
            # Paced irregularly, so the changes meet the application's tick at every phase.
            await asyncio.sleep(random.uniform(0.5, 1.5) * args.pace_ms / 1000.0)
        await asyncio.sleep(0.5)
        log = await page.evaluate("changeLog")
        delays = []
        for col, char, at in sent:
            seen = [t for c, text, t in log if c == col and text == char and t >= at - 1]
            if seen:
                delays.append(min(seen) - at)
        await page.close()
        return delays
    finally:
        peer.stop()


async def main_async(args):
    app, code = start_application(args.app)
    browser = cdp.Chromium(args.chromium)
    try:
        delays = await latency(args, browser, code, args.changes)
        delays.sort()
        print(f"latency bus -> DOM over {len(delays)} of {args.changes} changes: "
              f"p50 {statistics.median(delays):.1f} ms, "
              f"p99 {delays[int(0.99 * (len(delays) - 1))]:.1f} ms, min {delays[0]:.1f} ms, "
              f"max {delays[-1]:.1f} ms")
    finally:
        browser.stop()
        app.stop()

    # Usage: a fresh application selecting the stand-in from one page, then five pages.
    app, code = start_application(args.app)
    browser = cdp.Chromium(args.chromium)
    sim = desk.Program([args.sim, "--no-multicast", "--to", "127.0.0.1:2425"])
    try:
        page = await open_paired(browser, code)
        if not await page.wait_for(f"{cdp.screen_text_js()}.includes('CONNECT TO FMC')", 20):
            raise RuntimeError("no target list")
        await page.tap(cdp.key_selector("LK0"))
        if not await page.wait_for(f"{cdp.screen_text_js()}.includes('737-800')", 10):
            raise RuntimeError("the stand-in's page never came")
        await page.close()
        await asyncio.sleep(1.0)
        pid = app.process.pid
        none_cpu, none_rss = measure(pid, args.seconds)
        pages = [await open_paired(browser, code) for _ in range(5)]
        for each in pages:
            if not await each.wait_for(f"{cdp.screen_text_js()}.includes('737-800')", 10):
                raise RuntimeError("a page never showed the stand-in")
        five_cpu, five_rss = measure(pid, args.seconds)
        print(f"streaming 10 pages/s, no browser: CPU {none_cpu:.2f} % of a core, RSS {none_rss:.1f} MiB")
        print(f"streaming 10 pages/s, 5 browsers: CPU {five_cpu:.2f} % of a core, RSS {five_rss:.1f} MiB")
        print(f"added by 5 browsers: CPU {five_cpu - none_cpu:+.2f} points, RSS {five_rss - none_rss:+.1f} MiB")
        for each in pages:
            await each.close()
    finally:
        sim.stop()
        browser.stop()
        app.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--changes", type=int, default=200)
    parser.add_argument("--pace-ms", type=float, default=50.0)
    parser.add_argument("--seconds", type=float, default=30.0)
    asyncio.run(main_async(parser.parse_args()))


if __name__ == "__main__":
    main()
