/*
 * Holds the live view's page as one raw string literal and hands it out as a string built once. In
 * the browser the script picks a view from the path, opens the push stream and draws each PNG
 * piece on one of two canvases through a single promise chain, so pieces land in arrival order
 * although decoding is asynchronous. A separate poll of /status.json drives the status line, the
 * dimming, the checkboxes and the zoom. Clicks and pointer positions go back as POSTs in unscaled
 * canvas pixels, whatever size the canvas is shown at.
 */
#include "serve/Page.h"

namespace overseer {

namespace {

// One page for three kinds of viewer, chosen by the path:
//   /         the page for a player: the main window and the monitor laid out
//             for the screen it is on (side by side when it is wide, the
//             monitor under the map when it is tall), a status line, the
//             strip's four options as controls a finger can hit, the zoom to
//             the party's level, the legend, and what the cell under the
//             pointer (or a long press) is;
//   /map      a stream view: the map alone (no strip), filling the window;
//   /monitor  a stream view: the monitor alone, filling the window.
// The stream views have a transparent background, no controls and no banner:
// only a small mark in a corner while they are not live. ?scale=N shows the
// picture at N times its size instead of filling the window.
//
// The pictures come as PNG pieces over Server-Sent Events (/events), each
// drawn at its place, in order, on a canvas of the window's size. The canvases
// are scaled by the browser with sharp pixels, in whole steps wherever one
// fits. The pixels of the windows are shown as they are: what the page adds is
// drawn around them (the dimming while the emulator is gone excepted).
const char kPage[] = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Overseer</title>
<style>
html, body { margin: 0; padding: 0; background: #111; color: #ddd; font: 14px/1.3 sans-serif; }
html, body { height: 100%; overflow: hidden; }
canvas { display: block; image-rendering: pixelated; }
#page { display: flex; height: 100%; box-sizing: border-box; gap: 8px; padding: 6px; }
body.wide #page { flex-direction: row; align-items: flex-start; }
body.tall #page { flex-direction: column; align-items: center; }
#mapbox { position: relative; overflow: hidden; flex: none; background: #000; touch-action: pinch-zoom; }
#map { position: absolute; left: 0; top: 0; cursor: crosshair; }
#word { display: none; position: absolute; inset: 0; align-items: center; justify-content: center;
        color: #ff0; font-size: 20px; pointer-events: none; }
body.station #word { display: flex; }
body.dim #map, body.dim #monitor { opacity: .35; }
#side { display: flex; flex-direction: column; gap: 6px; min-width: 0; }
body.wide #side { width: 244px; flex: none; }
body.wide #row { flex-direction: column; }
body.tall #side { width: 100%; max-width: 560px; }
#row { display: flex; gap: 8px; align-items: flex-start; }
#monitor { flex: none; }
#status { padding: 4px 8px; border-radius: 4px; background: #223; min-height: 20px; }
#status[data-state="live"] { background: #123a12; }
#status[data-state="nogame"], #status[data-state="station"] { background: #3a3412; }
#status[data-state="gone"], #status[data-state="down"], #status[data-state="none"] { background: #4a1414; }
#controls { display: grid; grid-template-columns: 1fr 1fr; gap: 4px; }
#controls label, #controls button { min-height: 44px; min-width: 44px; box-sizing: border-box; display: flex;
        align-items: center; gap: 6px; padding: 2px 6px; background: #2a2218; color: #ffd; border: 1px solid #654;
        border-radius: 4px; font: inherit; cursor: pointer; user-select: none; -webkit-user-select: none; }
#controls input { width: 22px; height: 22px; margin: 0; flex: none; }
#controls button:disabled { opacity: .4; cursor: default; }
#explain { flex: 1; min-width: 80px; min-height: 2.6em; color: #ffd; }
#legend { display: none; position: fixed; inset: 0; background: rgba(0,0,0,.85); overflow: auto; z-index: 2; }
body.legend #legend { display: block; }
#legend img { display: block; max-width: 100%; margin: 0 auto; image-rendering: pixelated; }
#legend button { position: sticky; top: 0; float: right; min-width: 44px; min-height: 44px; font: inherit; }
#mark { display: none; }
/* The stream views: the picture alone on nothing. */
html.stream, html.stream body { background: transparent; }
html.stream #page { display: block; padding: 0; }
html.stream #side { display: block; width: auto; }
html.stream #status, html.stream #controls, html.stream #explain { display: none; }
html.stream #mapbox { background: transparent; }
html.stream.only-map #monitor, html.stream.only-monitor #mapbox { display: none; }
html.stream #mark { position: fixed; right: 3px; top: 3px; width: 8px; height: 8px; border-radius: 4px;
        background: #c22; }
html.stream body.down #mark, html.stream body.gone #mark { display: block; }
</style>
</head>
<body>
<div id="page">
  <div id="mapbox"><canvas id="map" width="1024" height="528"></canvas><div id="word">At the station</div></div>
  <div id="side">
    <div id="status" role="status" data-state="down">Connecting to Overseer&hellip;</div>
    <div id="row"><canvas id="monitor" width="120" height="90"></canvas><div id="explain"></div></div>
    <div id="controls">
      <label><input type="checkbox" data-box="0">Full path</label>
      <label><input type="checkbox" data-box="1">Include clipboards</label>
      <label><input type="checkbox" data-box="2">Unveil all clipboards</label>
      <label><input type="checkbox" data-box="3">Show full maze</label>
      <button id="zoom" type="button" disabled>Zoom to party</button>
      <button id="legendButton" type="button">Legend</button>
    </div>
  </div>
</div>
<div id="mark" title="not live"></div>
<div id="legend"><button id="legendClose" type="button">Close</button><img id="legendPicture" alt="The map's icons"></div>
<script>
"use strict";
const query = new URLSearchParams(location.search);
const token = query.get("token");
function address(path, more) {
  const q = new URLSearchParams(more || {});
  if (token) q.set("token", token);
  const s = q.toString();
  return s ? path + "?" + s : path;
}
const root = document.documentElement;
const body = document.body;
const view = location.pathname === "/map" ? "map" : location.pathname === "/monitor" ? "monitor" : "page";
if (view !== "page") root.classList.add("stream", "only-" + view);
const fixedScale = Math.max(0, Math.min(16, Number(query.get("scale")) || 0));
const $ = (id) => document.getElementById(id);
const mapCanvas = $("map");
const monitorCanvas = $("monitor");
const canvases = [mapCanvas, monitorCanvas];
const kCell = 16, kMapW = 1024, kMapH = 512, kStripH = 16, kBlockW = 256, kBlockH = 128;
// The strip's boxes, left to right on the page, at their places in the strip.
const kBoxX = [100, 200, 350, 500];
let status = null;     // the last /status.json
let linkUp = false;    // the push stream is open
let zoomed = false;

// --- Pictures -------------------------------------------------------------
let drawing = Promise.resolve();
let updates = 0;
function drawPiece(piece) {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => {
      const c = canvases[piece.p];
      if (c && (c.width !== piece.W || c.height !== piece.H)) {
        c.width = piece.W;
        c.height = piece.H;
      }
      if (c) c.getContext("2d").drawImage(image, piece.x, piece.y);
      resolve();
    };
    image.onerror = () => resolve();
    image.src = "data:image/png;base64," + piece.png;
  });
}
function connect() {
  const source = new EventSource(address("/events"));
  source.onopen = () => { linkUp = true; showStatus(); };
  source.onmessage = (event) => {
    const pieces = JSON.parse(event.data);
    drawing = drawing.then(async () => {
      for (const piece of pieces) await drawPiece(piece);
      updates += 1;
      body.dataset.updates = String(updates);
    });
  };
  source.onerror = () => {
    linkUp = false;
    showStatus();
    if (source.readyState === EventSource.CLOSED) {
      source.close();
      setTimeout(connect, 1000);
    }
  };
}
connect();

// --- Layout ---------------------------------------------------------------
// A scale for a picture of w x h in a box of bw x bh CSS pixels: the largest
// whole number of device pixels a pixel (two or more) that fits, else the
// fraction that fits (sharp all the same, some rows a device pixel wider).
function fit(w, h, bw, bh) {
  const dpr = window.devicePixelRatio || 1;
  const s = Math.max(0.05, Math.min(bw / w, bh / h)) * dpr;
  return (s >= 2 ? Math.floor(s) : s) / dpr;
}
function place(canvas, scale, x, y) {
  canvas.style.width = canvas.width * scale + "px";
  canvas.style.height = canvas.height * scale + "px";
  canvas.style.left = x + "px";
  canvas.style.top = y + "px";
}
function layout() {
  const W = window.innerWidth, H = window.innerHeight;
  const box = $("mapbox");
  if (view !== "page") {
    if (view === "map") {
      // The map without its strip.
      const s = fixedScale || Math.min(W / kMapW, H / kMapH);
      box.style.width = kMapW * s + "px";
      box.style.height = kMapH * s + "px";
      place(mapCanvas, s, 0, 0);
    } else {
      const s = fixedScale || Math.min(W / 120, H / 90);
      monitorCanvas.style.width = 120 * s + "px";
      monitorCanvas.style.height = 90 * s + "px";
    }
    return;
  }
  const wide = W >= H * 1.05;
  body.classList.toggle("wide", wide);
  body.classList.toggle("tall", !wide);
  const pad = 12;
  let bw, bh, ms;
  if (wide) {
    // The map beside a column of 244 px (the monitor, the status, the controls).
    bw = W - 244 - pad - 8;
    bh = H - pad;
    ms = H >= 600 ? 2 : 1;
  } else {
    // The map on top, under it the monitor beside the explanation, the
    // status and the controls (three rows of 44 px).
    ms = W >= 700 ? 2 : 1.5;
    bw = W - pad;
    bh = H - pad - 90 * ms - 30 - 3 * 48 - 40;
  }
  monitorCanvas.style.width = 120 * ms + "px";
  monitorCanvas.style.height = 90 * ms + "px";
  if (!zoomed) {
    const s = fit(kMapW, kMapH + kStripH, bw, bh);
    box.style.width = kMapW * s + "px";
    box.style.height = (kMapH + kStripH) * s + "px";
    place(mapCanvas, s, 0, 0);
  } else {
    // The party's level block (16 x 8 cells) fills the box.
    const s = fit(kBlockW, kBlockH, bw, bh);
    const [px, py] = status && status.party ? status.party : [0, 0];
    const bx = Math.floor(px / 16) * kBlockW, by = Math.floor(py / 8) * kBlockH;
    box.style.width = kBlockW * s + "px";
    box.style.height = kBlockH * s + "px";
    place(mapCanvas, s, -bx * s, -by * s);
  }
}
window.addEventListener("resize", layout);
layout();

// --- Status ---------------------------------------------------------------
function clock(ms) {
  const d = new Date(ms);
  return d.toLocaleTimeString([], {hour: "2-digit", minute: "2-digit", second: "2-digit"});
}
function mib(bytes) { return (bytes / 1048576).toFixed(bytes % 1048576 ? 2 : 0) + " MiB"; }
function showStatus() {
  let state, text;
  const s = status;
  if (!linkUp || !s) {
    state = "down";
    text = "Overseer is not reachable: reconnecting\u2026";
  } else if (s.link !== "attached") {
    state = s.link === "gone" ? "gone" : "none";
    text = "No emulator found";
    if (s.lastRead) {
      const e = s.lastEmulator;
      text += " \u2014 " + (e ? e.process + " (" + e.pid + ") " : "") + "last read at " + clock(s.lastRead);
    }
  } else {
    const e = s.emulator;
    const who = e.process + " (process " + e.pid + ", " + mib(e.ramSize) + ")";
    if (!s.gameRunning) {
      state = "nogame";
      text = who + " \u2014 no game running";
    } else if (s.location === "station") {
      state = "station";
      text = who + " \u2014 at the station";
    } else {
      state = "live";
      text = who + " \u2014 " + (s.location || "live");
    }
  }
  const el = $("status");
  el.dataset.state = state;
  el.textContent = text;
  body.classList.toggle("down", state === "down");
  body.classList.toggle("gone", state === "gone" || state === "none");
  body.classList.toggle("dim", state === "gone" || state === "none" || state === "down");
  body.classList.toggle("station", state === "station");
  const zoom = $("zoom");
  zoom.disabled = !(s && s.party) && !zoomed;
  if (zoomed && !(s && s.party)) setZoom(false);
  if (s && s.options) {
    for (const input of document.querySelectorAll("#controls input")) {
      if (!input.dataset.pending) input.checked = !!s.options[Number(input.dataset.box)];
    }
  }
}
let lastParty = "";
async function pollStatus() {
  try {
    const r = await fetch(address("/status.json"), {cache: "no-store"});
    status = r.ok ? JSON.parse(await r.text() || "null") : null;
  } catch (e) {
    status = null;
  }
  showStatus();
  const party = status && status.party ? status.party.join(",") : "";
  if (zoomed && party !== lastParty) layout();
  lastParty = party;
  setTimeout(pollStatus, document.hidden ? 5000 : 1000);
}
pollStatus();

// --- Clicks, options, zoom, legend -----------------------------------------
function post(path, x, y) {
  return fetch(address(path, {x: x, y: y}), {method: "POST"}).catch(() => {});
}
function mapPixel(event) {
  const r = mapCanvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - r.left) * mapCanvas.width / r.width);
  const y = Math.floor((event.clientY - r.top) * mapCanvas.height / r.height);
  if (x < 0 || y < 0 || x >= mapCanvas.width || y >= mapCanvas.height) return null;
  return [x, y];
}
let pressedLong = false;
mapCanvas.addEventListener("click", (event) => {
  if (view !== "page") return;
  if (pressedLong) { pressedLong = false; return; }
  const p = mapPixel(event);
  if (p) post("/click", p[0], p[1]);
});
for (const input of document.querySelectorAll("#controls input")) {
  input.addEventListener("change", () => {
    // The same click the strip's box gets; the box's state comes back with
    // the next status.
    const i = Number(input.dataset.box);
    input.dataset.pending = "1";
    post("/click", kBoxX[i] + 6, kMapH + 8).then(() => setTimeout(() => { delete input.dataset.pending; }, 1500));
  });
}
function setZoom(on) {
  zoomed = on;
  $("zoom").textContent = on ? "Whole map" : "Zoom to party";
  layout();
}
$("zoom").addEventListener("click", () => setZoom(!zoomed));
$("legendButton").addEventListener("click", async () => {
  const img = $("legendPicture");
  if (!img.src) {
    try {
      const r = await fetch(address("/legend.png"));
      img.src = URL.createObjectURL(await r.blob());
    } catch (e) {}
  }
  body.classList.add("legend");
});
$("legendClose").addEventListener("click", () => body.classList.remove("legend"));

// --- What the cell under the pointer is ------------------------------------
// The main window explains the cell under its pointer with marks drawn on the
// map (red frames around the cells linked to it, level numbers, a code); the
// page lends it the pointer for a moment (/point) and says the same in words.
const kIcons = ["wall", "floor", "floor", "crate", "passage opened by a machine", "floor", "post", "floor",
  "floor", "wall fixture", "wall switch", "wall", "wall", "grating", "water", "tiles", "", "machine", "floor",
  "floor", "lift", "items in a fixture", "items on the floor", "floor", "lift goes on up", "lift goes on down",
  "stairs down", "stairs up", "ladder down", "ladder up", "ladder up and down", "barrel", "floor", "mark",
  "closed door", "gate", "arrow mark", "code panel", "code panel", "panel frame", "carrier", "the party",
  "wall mark", "wall mark", "terminal", "object that is no post", "", "plate", "lock (closed) or door switch",
  "lock (open)", "floor", "barrier or door cell", "unexplored"];
const kRoles = ["its trap plate", "the cell it closes", "", "the item it needs"];
function cellIcons(state, x, y) {
  const list = state.cells ? state.cells[y * 64 + x] || [] : [];
  return list.map((icon) => icon[0]);
}
function describe(state, x, y) {
  const icons = cellIcons(state, x, y);
  const names = [];
  for (const i of icons) if (kIcons[i] && names.indexOf(kIcons[i]) < 0 && i !== 1) names.push(kIcons[i]);
  let text = x + ", " + y + ": " + (icons.indexOf(52) >= 0 ? "unexplored" : names.join(", ") || "floor");
  const targets = state.routeMap ? state.routeMap.targets : [];
  for (const t of targets) {
    const k = t.positions.findIndex((p) => p[0] === x && p[1] === y);
    if (k < 0) continue;
    const at = (j) => t.positions[j][0] + ", " + t.positions[j][1];
    const blocking = t.positions[1];
    const door = blocking[0] >= 0 && cellIcons(state, blocking[0], blocking[1]).indexOf(34) >= 0;
    const control = door ? "its lock" : "what opens it";
    const parts = [];
    if (k !== 1 && blocking[0] >= 0) parts.push((door ? "the door" : "the cell it opens") + " at " + at(1));
    if (k !== 2 && t.positions[2][0] >= 0) parts.push(control + " at " + at(2));
    for (const j of [0, 3]) if (k !== j && t.positions[j][0] >= 0) parts.push(kRoles[j] + " at " + at(j));
    text += " \u2014 " + (k === 2 && door ? "the lock of a door: " : "") + parts.join("; ") + " (red frames)";
    break;
  }
  if (state.connectorSpan && state.connectorSpan.count >= 2)
    text += " \u2014 reaches " + state.connectorSpan.count + " levels (numbered on the map)";
  if (state.codeBox && state.codeBox.value >= 0) text += " \u2014 code panel (its code on the map)";
  return text;
}
let pointedCell = "";
let pointTimer = 0;
async function explain(p) {
  const cx = Math.floor(p[0] / kCell), cy = Math.floor(p[1] / kCell);
  if (p[1] >= kMapH) return;
  const key = cx + "," + cy;
  if (key === pointedCell) return;
  pointedCell = key;
  await post("/point", p[0], p[1]);
  try {
    const r = await fetch(address("/state.json"));
    const state = await r.json();
    if (pointedCell === key) $("explain").textContent = describe(state, cx, cy);
  } catch (e) {}
  // The window gives the pointer back after a moment; so does the page.
  clearTimeout(pointTimer);
  pointTimer = setTimeout(() => { pointedCell = ""; }, 2500);
}
let hoverTimer = 0;
let press = null;
mapCanvas.addEventListener("pointermove", (event) => {
  if (view !== "page") return;
  if (event.pointerType === "mouse") {
    const p = mapPixel(event);
    clearTimeout(hoverTimer);
    if (p) hoverTimer = setTimeout(() => explain(p), 120);
  } else if (press && Math.hypot(event.clientX - press.x, event.clientY - press.y) > 10) {
    clearTimeout(press.timer);
    press = null;
  }
});
mapCanvas.addEventListener("pointerdown", (event) => {
  if (view !== "page" || event.pointerType === "mouse") return;
  const p = mapPixel(event);
  if (!p) return;
  pressedLong = false;
  press = {x: event.clientX, y: event.clientY, timer: setTimeout(() => {
    pressedLong = true;
    press = null;
    pointedCell = "";
    explain(p);
  }, 500)};
});
for (const end of ["pointerup", "pointercancel"]) {
  mapCanvas.addEventListener(end, () => { if (press) { clearTimeout(press.timer); press = null; } });
}
mapCanvas.addEventListener("contextmenu", (event) => event.preventDefault());
</script>
</body>
</html>
)PAGE";

}  // namespace

// Nothing is filled in here: the same bytes suit all three views, since the script reads the path,
// the scale and the token from its own location, and address() repeats the token on each request.
// Sizes in the script must match the server's pictures and JSON. A map of 64 x 32 cells of 16
// pixels gives 1024 x 512, with the 16-pixel strip below it. A checkbox posts a click in that
// strip, so box 1 sends x = 200 + 6 = 206, y = 512 + 8 = 520. Its pending mark keeps a status poll
// from flipping it back until 1.5 seconds after the answer.
const std::string& livePage() {
    // Built on the first call, which C++ makes safe between threads, and kept until the program
    // exits. The raw literal ends at the first closing parenthesis followed by PAGE and a quote,
    // so the page must not contain that sequence. Layout example: a 2400 x 1200 window at one
    // device pixel per CSS pixel is wide, leaving 2400 - 244 - 12 - 8 = 2136 by 1188 for the map.
    // The smaller ratio, 2136 / 1024 = 2.09, is floored to 2, so the map shows at 2048 x 1056.
    // Zoomed with the party at 37, 20, the block starts at pixel 512, 256.
    static const std::string page(kPage);
    // Callers share this one copy. Orders the script relies on: a piece that fails to decode still
    // resolves, else every later picture would wait behind it; a canvas is resized only when its
    // size differs, because setting the size clears it; explain() waits for /point before asking
    // for /state.json, because the marks it describes follow the pointer, and drops an answer if
    // another cell was pointed at meanwhile. EventSource reconnects by itself after a lost
    // connection, but a refusal such as 503 closes it for good, so only then does the script open
    // a new one, after a second.
    return page;
}

}  // namespace overseer
