"""Drives the real Remote CDU application and the simulator stand-in on an X display.

Used by the end-to-end tests and the usage benchmark: start the programs, read the stand-in's
lines, click keys at their panel positions, take screenshots of the window.
"""

import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

# Panel positions (points from the panel's top-left corner) of the keys the tests press.
LEFT_KEY_CENTRES = [(39.0, 90.0 + i * 42.0) for i in range(6)]
RIGHT_KEY_CENTRES = [(537.0, 90.0 + i * 42.0) for i in range(6)]
KEY_A_CENTRE = (268.5, 492.75)
SCREEN_AREA = (128, 34, 320, 293)  # x, y, width, height of the character screen
PANEL_SIZE = (576, 768)


def wait_until(condition, timeout):
    """Polls the condition until it holds; False once the time-out has passed."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.25)
    return False


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


class LineReader:
    """Collects a process's output lines on a thread so tests can wait for one."""

    def __init__(self, stream):
        self.lines = queue.Queue()
        self.seen = []
        thread = threading.Thread(target=self._pump, args=(stream,), daemon=True)
        thread.start()

    def _pump(self, stream):
        for line in iter(stream.readline, ""):
            self.lines.put(line.rstrip("\n"))

    def wait_for(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        for line in self.seen:
            if predicate(line):
                return line
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            try:
                line = self.lines.get(timeout=remaining)
            except queue.Empty:
                return None
            self.seen.append(line)
            if predicate(line):
                return line


class Program:
    def __init__(self, args, env=None):
        self.process = subprocess.Popen(
            args,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
            env=env,
        )
        self.output = LineReader(self.process.stdout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


class Application(Program):
    """The application with its settings in a folder of its own."""

    def __init__(self, binary, extra_env=None):
        self.config_dir = tempfile.mkdtemp(prefix="rcdu-config-")
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = self.config_dir
        env.update(extra_env or {})
        self.launched_ms = time.time() * 1000.0
        super().__init__([binary], env)
        self.window = None

    def wait_for_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^Remote CDU$"],
                capture_output=True,
                text=True,
            )
            ids = result.stdout.split()
            if ids:
                self.window = ids[0]
                return self.window
            if self.process.poll() is not None:
                self.output.wait_for(lambda line: False, 1.0)  # gathers what it printed
                raise RuntimeError(
                    f"the application ended early with status {self.process.returncode}: "
                    + " | ".join(self.output.seen[-20:])
                )
            time.sleep(0.1)
        raise RuntimeError("no window appeared")

    def geometry(self):
        values = {}
        for line in run(["xdotool", "getwindowgeometry", "--shell", self.window]).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values

    def panel_origin(self):
        """The window position of the panel's top-left corner: the panel sits below the menu bar."""
        g = self.geometry()
        return g["X"], g["Y"] + g["HEIGHT"] - PANEL_SIZE[1]

    def click(self, point):
        x0, y0 = self.panel_origin()
        run(["xdotool", "mousemove", "--sync", str(int(x0 + point[0])), str(int(y0 + point[1]))])
        run(["xdotool", "click", "1"])

    def press_keys(self, *keys):
        """Types keys or key combinations into the window, one after the other: "ctrl+q", or
        "k", "j", "F1"."""
        run(["xdotool", "windowfocus", "--sync", self.window, "key", "--clearmodifiers", *keys])

    def settled_screenshot(self, quiet=1.5, timeout=30):
        """The panel once its screen area has not changed for `quiet` seconds (longer than the
        one-second lamp test), so a loaded machine cannot catch a page half-way."""
        deadline = time.monotonic() + timeout
        last, since = self.screenshot(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.25)
            current = self.screenshot()
            if differing_pixels(current, last, SCREEN_AREA):
                last, since = current, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return current
        raise RuntimeError("the screen never settled")

    def screenshot(self):
        """The panel as (width, height, rgb bytes)."""
        x0, y0 = self.panel_origin()
        crop = f"{PANEL_SIZE[0]}x{PANEL_SIZE[1]}+{x0}+{y0}"
        data = subprocess.run(
            ["import", "-silent", "-window", "root", "-crop", crop, "-depth", "8", "ppm:-"],
            check=True,
            capture_output=True,
        ).stdout
        return parse_ppm(data)

    def stop(self):
        code = super().stop()
        shutil.rmtree(self.config_dir, ignore_errors=True)
        return code


def parse_ppm(data):
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position : position + 1].isspace():
            position += 1
        start = position
        while not data[position : position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    width, height = int(fields[1]), int(fields[2])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    return width, height, data[position + 1 :]


def count_pixels(image, area, predicate):
    width, _, pixels = image
    x0, y0, w, h = area
    count = 0
    for y in range(y0, y0 + h):
        row = (y * width + x0) * 3
        for x in range(w):
            i = row + x * 3
            if predicate(pixels[i], pixels[i + 1], pixels[i + 2]):
                count += 1
    return count


def differing_pixels(first, second, area):
    width = first[0]
    x0, y0, w, h = area
    count = 0
    for y in range(y0, y0 + h):
        start = (y * width + x0) * 3
        a = first[2][start : start + w * 3]
        b = second[2][start : start + w * 3]
        if a != b:
            count += sum(1 for i in range(0, len(a), 3) if a[i : i + 3] != b[i : i + 3])
    return count
