"""A small driver of headless Chromium over its DevTools protocol, for the browser CDU's tests
and benchmarks. Runs Debian's chromium with a fresh profile and no network of its own beyond
what the page asks for; needs Python's websockets (Debian python3-websockets).
"""

import asyncio
import base64
import itertools
import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.parse
import urllib.request

import websockets

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "desktop"))
import rcdu_desktop as desk  # noqa: E402

CHROMIUM_FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-extensions",
    "--remote-debugging-port=0",
]


class Chromium:
    """One headless Chromium with a fresh profile; its pages are Page objects."""

    def __init__(self, binary="chromium"):
        self.profile = tempfile.mkdtemp(prefix="rcdu-chromium-")
        self.program = desk.Program(
            [binary, *CHROMIUM_FLAGS, f"--user-data-dir={self.profile}", "about:blank"]
        )
        self.port = self._debugging_port()

    def _debugging_port(self, timeout=30):
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(active):
                with open(active) as file:
                    first = file.readline().strip()
                if first.isdigit():
                    return int(first)
            if self.program.process.poll() is not None:
                raise RuntimeError("chromium ended: " + "\n".join(self.program.output.seen[-20:]))
            time.sleep(0.1)
        raise RuntimeError("chromium gave no DevTools port")

    def _json(self, path, method="GET"):
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", method=method)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.load(answer)

    async def new_page(self, url):
        # Quoted, or a "#" in the page's address would end the DevTools address instead.
        target = self._json(f"/json/new?{urllib.parse.quote(url, safe=':/')}", method="PUT")
        page = Page(target["webSocketDebuggerUrl"])
        await page.open()
        return page

    def stop(self):
        self.program.stop()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab: commands, JavaScript and touches."""

    def __init__(self, url):
        self.url = url
        self.ids = itertools.count(1)
        self.pending = {}
        self.socket = None
        self.reader = None

    async def open(self):
        self.socket = await websockets.connect(self.url, max_size=64 * 1024 * 1024)
        self.reader = asyncio.create_task(self._read())

    async def _read(self):
        async for text in self.socket:
            message = json.loads(text)
            future = self.pending.pop(message.get("id"), None)
            if future and not future.done():
                future.set_result(message)

    async def send(self, method, **params):
        ident = next(self.ids)
        future = asyncio.get_running_loop().create_future()
        self.pending[ident] = future
        await self.socket.send(json.dumps({"id": ident, "method": method, "params": params}))
        answer = await asyncio.wait_for(future, 30)
        if "error" in answer:
            raise RuntimeError(f"{method}: {answer['error']}")
        return answer["result"]

    async def evaluate(self, expression):
        result = await self.send(
            "Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True
        )
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:60]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def wait_for(self, expression, timeout=15, poll=0.05):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = await self.evaluate(expression)
            except RuntimeError:
                value = None  # the page is still loading
            if value:
                return value
            await asyncio.sleep(poll)
        return None

    async def viewport(self, width, height):
        await self.send(
            "Emulation.setDeviceMetricsOverride",
            width=width,
            height=height,
            deviceScaleFactor=1,
            mobile=True,
        )
        await self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    async def tap(self, selector):
        """A finger on the element's centre and off again, as a tablet sends it."""
        box = await self.evaluate(
            f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()"
        )
        point = {"x": box[0], "y": box[1]}
        await self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
        await self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    async def screenshot(self, path):
        data = await self.send("Page.captureScreenshot", format="png")
        with open(path, "wb") as file:
            file.write(base64.b64decode(data["data"]))

    async def close(self):
        if self.reader:
            self.reader.cancel()
        if self.socket:
            await self.socket.close()


def screen_text_js():
    """The screen's rows as one text, a line per row."""
    return (
        "(() => { const s = document.getElementById('screen'); if (!s) return '';"
        " const cols = getComputedStyle(s).gridTemplateColumns.split(' ').length;"
        " const cells = [...s.children].map(c => c.textContent); const rows = [];"
        " for (let i = 0; i < cells.length; i += cols) rows.push(cells.slice(i, i + cols).join(''));"
        " return rows.join('\\n'); })()"
    )


def key_selector(name):
    return f'button[data-key="{name}"]'


PAIRING_CODE = re.compile(r"pairing code (\d{6})")
