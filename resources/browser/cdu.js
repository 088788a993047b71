// The browser CDU. It pairs over the WebSocket "/ws" with the code shown on the desktop (or the
// one in the address after "#code="), draws the whole CDU from a "state" message at the desktop
// panel's coordinates, applies "change" messages, sends key presses by name and shows NO LINK
// while the socket is down, reconnecting by itself. The message format is in docs/browser-cdu.md.
"use strict";

const cdu = {
  socket: null,
  state: null,
  cells: [],
  execBars: [],
  lights: [],
  retryMs: 1000,
};

const stage = document.getElementById("stage");
const noLink = document.getElementById("nolink");
const pairing = document.getElementById("pairing");
const pairMessage = document.getElementById("pair-message");
const codeInput = document.getElementById("code");

function codeFromAddress() {
  const match = /code=(\d{6})/.exec(window.location.hash);
  return match ? match[1] : null;
}

function send(message) {
  if (cdu.socket && cdu.socket.readyState === WebSocket.OPEN)
    cdu.socket.send(JSON.stringify(message));
}

function connect() {
  const scheme = window.location.protocol === "https:" ? "wss:" : "ws:";
  const socket = new WebSocket(`${scheme}//${window.location.host}/ws`);
  cdu.socket = socket;
  socket.onmessage = (event) => receive(JSON.parse(event.data));
  socket.onclose = () => {
    if (cdu.socket !== socket)
      return;
    cdu.socket = null;
    noLink.classList.remove("hidden");
    setTimeout(connect, cdu.retryMs);
  };
}

function receive(message) {
  switch (message.type) {
  case "pair": {
    const token = sessionStorage.getItem("rcdu-token");
    const code = codeFromAddress();
    if (token)
      send({ token });
    else if (code)
      send({ pair: code });
    else
      askForCode("");
    break;
  }
  case "paired":
    sessionStorage.setItem("rcdu-token", message.token);
    pairing.hidden = true;
    break;
  case "refused":
    if (message.reason === "unknown token")
      sessionStorage.removeItem("rcdu-token");
    askForCode(message.reason === "unknown token" ? "" : message.reason.toUpperCase());
    break;
  case "state":
    pairing.hidden = true;
    noLink.classList.add("hidden");
    build(message);
    break;
  case "change":
    change(message);
    break;
  }
}

function askForCode(text) {
  pairMessage.textContent = text;
  pairing.hidden = false;
  codeInput.value = "";
  codeInput.focus();
}

document.getElementById("pair-form").addEventListener("submit", (event) => {
  event.preventDefault();
  send({ pair: codeInput.value.trim() });
});

// Drawing.

function place(element, [x, y, w, h], part) {
  element.style.left = `${x - part.left}px`;
  element.style.top = `${y - part.top}px`;
  element.style.width = `${w}px`;
  element.style.height = `${h}px`;
}

function setCell(element, [text, size, colour]) {
  element.textContent = text;
  element.style.fontSize = `${Math.floor((size || 26) * 0.75)}px`;
  element.style.color = `#${colour}`;
}

function setLights(message) {
  if ("exec" in message) {
    for (const bar of cdu.execBars)
      bar.classList.toggle("lit", message.exec);
  }
  if ("annunciators" in message) {
    message.annunciators.forEach(([text, shown], index) => {
      const light = cdu.lights[index];
      light.textContent = text.split("").join("\n");
      light.hidden = !shown;
    });
  }
}

function press(key, name) {
  send({ key: name });
  key.classList.add("pressed");
  setTimeout(() => key.classList.remove("pressed"), 100);
}

function makeKey(key) {
  const element = document.createElement("button");
  element.className = "key";
  element.dataset.key = key.name;
  if (/^[LR]K\d$/.test(key.name))
    element.classList.add("lsk");
  if (key.name.length < 2)
    element.classList.add("big");
  key.label.forEach((line, index) => {
    if (index === 0 && line === "====") {
      const bar = document.createElement("span");
      bar.className = "bar";
      cdu.execBars.push(bar);
      element.appendChild(bar);
    } else {
      const span = document.createElement("span");
      span.textContent = line;
      element.appendChild(span);
    }
  });
  // Pointer events serve mouse, pen and touch alike; no wait for a click after a touch.
  element.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    press(element, key.name);
  });
  element.addEventListener("contextmenu", (event) => event.preventDefault());
  return element;
}

// The screen, the line-select keys and the lights above the first function key; the function
// keys and keypad below it. Side by side in landscape, one above the other in portrait.
function build(state) {
  cdu.state = state;
  cdu.execBars = [];
  cdu.lights = [];
  cdu.cells = [];
  stage.replaceChildren();
  const screenBottom = state.screen[1] + state.screen[3];
  const lowerKeys = state.keys.filter((key) => key.frame[1] > screenBottom);
  const split = lowerKeys.length ? Math.min(...lowerKeys.map((key) => key.frame[1])) - 12 : state.height;
  const upper = document.createElement("div");
  const lower = document.createElement("div");
  upper.className = lower.className = "part";
  const partOf = (frame) => (frame[1] + frame[3] / 2 < split ? cdu.parts[0] : cdu.parts[1]);
  // Each part only as wide as what it holds, so that side by side they are drawn larger.
  const margin = 18;
  const spanOf = (frames) => {
    const left = Math.max(0, Math.min(...frames.map((f) => f[0])) - margin);
    const right = Math.min(state.width, Math.max(...frames.map((f) => f[0] + f[2])) + margin);
    return { left, width: right - left };
  };
  const frames = [state.screen, ...state.keys.map((key) => key.frame), ...state.lights];
  const upperFrames = frames.filter((f) => f[1] + f[3] / 2 < split);
  const lowerFrames = frames.filter((f) => f[1] + f[3] / 2 >= split);
  cdu.parts = [
    { element: upper, top: 0, height: split, ...spanOf(upperFrames) },
    { element: lower, top: split, height: state.height - split, ...spanOf(lowerFrames.length ? lowerFrames : upperFrames) },
  ];

  const screen = document.createElement("div");
  screen.className = "screen";
  screen.id = "screen";
  place(screen, state.screen, cdu.parts[0]);
  screen.style.gridTemplateColumns = `repeat(${state.cols}, 1fr)`;
  screen.style.gridTemplateRows = `repeat(${state.rows}, 1fr)`;
  for (let row = 0; row < state.rows; ++row) {
    const cells = [];
    for (let col = 0; col < state.cols; ++col) {
      const cell = document.createElement("span");
      cell.className = "cell";
      setCell(cell, state.cells[row * state.cols + col]);
      screen.appendChild(cell);
      cells.push(cell);
    }
    cdu.cells.push(cells);
  }
  upper.appendChild(screen);

  for (const key of state.keys) {
    const part = partOf(key.frame);
    const element = makeKey(key);
    place(element, key.frame, part);
    part.element.appendChild(element);
  }
  for (const frame of state.lights) {
    const part = partOf(frame);
    const light = document.createElement("div");
    light.className = "light";
    place(light, frame, part);
    part.element.appendChild(light);
    cdu.lights.push(light);
  }
  setLights(state);
  stage.append(upper, lower);
  layout();
}

function change(message) {
  if (!cdu.state)
    return;
  for (const [row, col, ...cell] of message.cells || []) {
    if (cdu.cells[row] && cdu.cells[row][col])
      setCell(cdu.cells[row][col], cell);
  }
  setLights(message);
}

function layout() {
  if (!cdu.state)
    return;
  const [upper, lower] = cdu.parts;
  const width = Math.max(upper.width, lower.width);
  const viewWidth = window.innerWidth;
  const viewHeight = window.innerHeight;
  const sideBySide = viewWidth > viewHeight;
  const scale = sideBySide
    ? Math.min(viewWidth / (upper.width + lower.width), viewHeight / Math.max(upper.height, lower.height))
    : Math.min(viewWidth / width, viewHeight / (upper.height + lower.height));
  const totalWidth = (sideBySide ? upper.width + lower.width : width) * scale;
  const totalHeight = (sideBySide ? Math.max(upper.height, lower.height) : upper.height + lower.height) * scale;
  const left = (viewWidth - totalWidth) / 2;
  const top = (viewHeight - totalHeight) / 2;
  for (const [index, part] of cdu.parts.entries()) {
    const element = part.element;
    element.style.width = `${part.width}px`;
    element.style.height = `${part.height}px`;
    // One above the other, both parts take the wider one's span, centred alike.
    const x = sideBySide ? left + index * upper.width * scale : left + ((width - part.width) / 2) * scale;
    const y = top + (sideBySide ? 0 : index * upper.height * scale);
    element.style.transform = `translate(${x}px, ${y}px) scale(${scale})`;
  }
}

window.addEventListener("resize", layout);
connect();
