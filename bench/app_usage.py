#!/usr/bin/env python3
"""CPU and resident memory of the running application, and its time to the first frame.

Run through bench/app-usage, which builds the optimised application and the simulator stand-in
and provides an X server. Phases: a minute idle on the menu FMC, then a minute while the
stand-in streams its page ten times a second to the selected application.
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "desktop"))
import rcdu_desktop as desk  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def memory_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def measure(pid, seconds):
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    used = cpu_seconds(pid) - start_cpu
    elapsed = time.monotonic() - start
    return 100.0 * used / elapsed, memory_kib(pid, "VmRSS") / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--seconds", type=float, default=60.0)
    args = parser.parse_args()

    app = desk.Application(args.app, {"QT_LOGGING_RULES": "rcdu.app.debug=true"})
    try:
        app.wait_for_window()
        line = app.output.wait_for(lambda l: "first frame painted at" in l, 30)
        first_frame_ms = float(re.search(r"at (\d+) ms", line).group(1)) - app.launched_ms
        pid = app.process.pid
        waiting_page = app.settled_screenshot()

        idle_cpu, idle_rss = measure(pid, args.seconds)

        sim = desk.Program([args.sim, "--no-multicast", "--to", "127.0.0.1:2425"])
        try:
            listed = desk.wait_until(
                lambda: desk.differing_pixels(app.screenshot(), waiting_page, desk.SCREEN_AREA),
                10,
            )
            if not listed:
                sys.exit("the stand-in never appeared in the target list")
            app.click(desk.LEFT_KEY_CENTRES[0])
            if not sim.output.wait_for(lambda l: l.startswith("subscribed"), 10):
                sys.exit("the stand-in was never subscribed")
            time.sleep(1.0)
            stream_cpu, stream_rss = measure(pid, args.seconds)
        finally:
            sim.stop()
        peak_rss = memory_kib(pid, "VmHWM") / 1024.0
    finally:
        app.stop()

    print(f"{'measure':<40} {'figure':>10}  aim")
    print(f"{'launch to first painted frame':<40} {first_frame_ms:>8.0f}ms  < 300 ms")
    print(f"{'CPU idle on the menu':<40} {idle_cpu:>9.2f}%  < 0.5 % of one core")
    print(f"{'CPU while streaming 10 pages/s':<40} {stream_cpu:>9.2f}%  < 3 % of one core")
    print(f"{'resident memory idle':<40} {idle_rss:>8.1f}MB")
    print(f"{'resident memory streaming':<40} {stream_rss:>8.1f}MB")
    print(f"{'peak resident memory':<40} {peak_rss:>8.1f}MB  < 80 MB")


if __name__ == "__main__":
    main()
