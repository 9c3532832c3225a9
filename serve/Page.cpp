/*
 * Holds the whole browser side of the live view, markup, styles and script, in one string literal
 * and hands it out as a string. Once loaded, the script runs two independent flows: pieces from
 * /events are drawn one after another on a promise chain, and /status.json is fetched again a
 * second after each answer, or five seconds while the tab is hidden. Both flows call showStatus,
 * which combines linkUp and status into the status line, the option boxes, the zoom and the
 * way-out button. A change of the current area seen there also reloads liveArea, which feeds the
 * pins, the remembered cells and the explanation.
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
//   /monitor  a stream view: the monitor alone, filling the window;
//   /atlas    the page with its atlas open: every area the party has seen, by
//             mission, and each area's remembered map with the player's
//             markers and the party's trail.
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
body.wide.short #side { width: 360px; }
body.wide.short #controls { grid-template-columns: 1fr 1fr 1fr; }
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
#overlay { position: absolute; left: 0; top: 0; pointer-events: none; }
#remembered { position: absolute; left: 0; top: 0; width: 100%; height: 100%; image-rendering: pixelated; }
.pin { position: absolute; box-sizing: border-box; border: 2px solid #fff; border-radius: 50%;
       font: bold 10px/1 sans-serif; color: #000; display: flex; align-items: center; justify-content: center;
       overflow: hidden; }
.pin.note { background: #ffd23f; } .pin.danger { background: #ff4040; } .pin.loot { background: #40d0ff; }
.pin.exit { background: #40ff60; } .pin.probe { background: #d080ff; }
#atlas { display: none; position: fixed; inset: 0; background: #111; overflow: auto; z-index: 3; padding: 6px;
         box-sizing: border-box; }
body.atlas #atlas { display: block; }
#atlas button, #atlas select, #atlas input, #atlas a.button { min-height: 44px; min-width: 44px; font: inherit;
         background: #2a2218; color: #ffd; border: 1px solid #654; border-radius: 4px; box-sizing: border-box;
         padding: 2px 8px; }
#atlas a.button { display: inline-flex; align-items: center; text-decoration: none; }
#atlas .bar { display: flex; flex-wrap: wrap; gap: 6px; align-items: center; position: sticky; top: -6px;
         background: #111; padding: 4px 0; z-index: 1; }
#atlas h1 { font-size: 18px; margin: 0 8px 0 0; flex: 1; }
#atlas h2 { font-size: 16px; margin: 12px 0 6px; }
.areas { display: grid; grid-template-columns: repeat(auto-fill, minmax(170px, 1fr)); gap: 8px; }
.area { display: block; text-align: left; background: #1d1d24; color: #ddd; border: 1px solid #445;
        border-radius: 4px; padding: 4px; cursor: pointer; font: inherit; min-height: 44px; }
.area.here { border-color: #4c4; }
.area img { display: block; width: 100%; aspect-ratio: 2 / 1; image-rendering: pixelated; background: #000; }
#areaView { display: none; }
#atlas.one #areaView { display: block; }
#atlas.one #atlasList { display: none; }
#areaScroll { overflow: auto; max-width: 100%; max-height: 70vh; touch-action: pan-x pan-y pinch-zoom;
        background: #000; }
#areaBox { position: relative; }
#areaPicture { display: block; width: 100%; height: 100%; image-rendering: pixelated; }
#trail { position: absolute; left: 0; top: 0; width: 100%; height: 100%; pointer-events: none; }
#areaPins { position: absolute; inset: 0; pointer-events: none; }
#markerForm, #markerList { margin-top: 8px; }
#markerForm { display: flex; flex-wrap: wrap; gap: 6px; align-items: center; }
#markerText { flex: 1; min-width: 160px; }
#markerList li { margin: 4px 0; display: flex; gap: 6px; align-items: center; flex-wrap: wrap; }
#markerList .text { white-space: pre-wrap; overflow-wrap: anywhere; flex: 1; min-width: 120px; }
#atlasSay { color: #ffd; min-height: 1.3em; }
#mark { display: none; }
/* The stream views: the picture alone on nothing. */
html.stream, html.stream body { background: transparent; }
html.stream #page { display: block; padding: 0; }
html.stream #side { display: block; width: auto; }
html.stream #status, html.stream #controls, html.stream #explain, html.stream #overlay { display: none; }
html.stream #mapbox { background: transparent; }
html.stream.only-map #monitor, html.stream.only-monitor #mapbox { display: none; }
html.stream #mark { position: fixed; right: 3px; top: 3px; width: 8px; height: 8px; border-radius: 4px;
        background: #c22; }
html.stream body.down #mark, html.stream body.gone #mark { display: block; }
</style>
</head>
<body>
<div id="page">
  <div id="mapbox"><canvas id="map" width="1024" height="528"></canvas><div id="overlay"><canvas id="remembered"
    width="1024" height="528"></canvas></div><div id="word">At the station</div></div>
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
      <label><input type="checkbox" id="rememberedBox">Remem&shy;bered</label>
      <button id="wayOut" type="button" disabled>Way out</button>
      <button id="atlasButton" type="button">Atlas</button>
    </div>
  </div>
</div>
<div id="mark" title="not live"></div>
<div id="atlas">
  <div id="atlasList">
    <div class="bar"><h1>Atlas</h1><button id="atlasClose" type="button">Live map</button></div>
    <div id="atlasEmpty"></div>
    <div id="missions"></div>
  </div>
  <div id="areaView">
    <div class="bar"><h1 id="areaTitle"></h1>
      <button id="zoomOut" type="button" aria-label="Zoom out">&minus;</button>
      <button id="zoomIn" type="button" aria-label="Zoom in">+</button>
      <a id="download" class="button" download>PNG</a>
      <button id="areaBack" type="button">All areas</button></div>
    <div id="areaFacts"></div>
    <div id="areaScroll"><div id="areaBox"><img id="areaPicture" alt="The remembered map"><canvas id="trail"
      width="1024" height="512"></canvas><div id="areaPins"></div></div></div>
    <div id="atlasSay" role="status"></div>
    <div id="markerForm">
      <span id="markerCell">Tap a cell of the map to mark it.</span>
      <select id="markerKind"><option>note</option><option>danger</option><option>loot</option><option>exit</option>
        <option>probe</option></select>
      <input id="markerText" maxlength="280" placeholder="Note (280 characters at most)">
      <button id="markerAdd" type="button" disabled>Add marker</button>
    </div>
    <ul id="markerList"></ul>
  </div>
</div>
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
const atlasAtStart = location.pathname === "/atlas";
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
  if (canvas === mapCanvas) {
    // What the page draws over the map lies exactly on it.
    const o = $("overlay");
    for (const k of ["width", "height", "left", "top"]) o.style[k] = canvas.style[k];
  }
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
  // A short wide screen (a turned phone) has the controls in three columns.
  const short = wide && H < 600;
  body.classList.toggle("short", short);
  if (wide) {
    // The map beside a column of 244 px, or 360 px on a short screen (the
    // monitor, the status, the controls).
    bw = W - (short ? 360 : 244) - pad - 8;
    bh = H - pad;
    ms = H >= 600 ? 2 : 1;
  } else {
    // The map on top, under it the monitor beside the explanation, the
    // status and the controls (five rows of 44 px).
    ms = W >= 700 ? 2 : 1.5;
    bw = W - pad;
    bh = H - pad - 90 * ms - 30 - 5 * 48 - 40;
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
  showWayOut();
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
    let words = describe(state, cx, cy);
    if (liveArea) {
      for (const m of liveArea.markers) if (m.x === cx && m.y === cy) words += " — " + m.kind + ": " + m.text;
    }
    if (pointedCell === key) $("explain").textContent = words;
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

// --- The atlas ---------------------------------------------------------------
// Every text that comes from the atlas (a marker's) is put on the page as
// text (textContent, title), never as markup.
const kKinds = ["note", "danger", "loot", "exit", "probe"];
const kPinLetter = {note: "N", danger: "!", loot: "$", exit: "E", probe: "P"};
function areaQuery(a) { return {m: a.m, p: a.p, k: a.k}; }
function sameArea(a, b) { return !!a && !!b && a.m === b.m && a.p === b.p && a.k === b.k; }
async function getJson(path, more) {
  const r = await fetch(address(path, more), {cache: "no-store"});
  if (!r.ok) throw new Error(await r.text());
  return r.json();
}
async function getPicture(a) {
  const r = await fetch(address("/atlas/area.png", areaQuery(a)), {cache: "no-store"});
  if (!r.ok) throw new Error(await r.text());
  return URL.createObjectURL(await r.blob());
}
function pin(m, parent, w, h) {
  const e = document.createElement("div");
  e.className = "pin " + m.kind;
  e.style.left = (m.x * kCell + 1) / w * 100 + "%";
  e.style.top = (m.y * kCell + 1) / h * 100 + "%";
  e.style.width = (kCell - 2) / w * 100 + "%";
  e.style.height = (kCell - 2) / h * 100 + "%";
  e.textContent = kPinLetter[m.kind] || "?";
  e.title = m.kind + (m.text ? ": " + m.text : "");
  e.dataset.id = String(m.id);
  parent.appendChild(e);
  return e;
}
function duration(ms) {
  const m = Math.floor(ms / 60000), h = Math.floor(m / 60);
  return h ? h + " h " + (m % 60) + " min" : m ? m + " min" : Math.floor(ms / 1000) + " s";
}
function when(ms) { return ms ? new Date(ms).toLocaleString() : "never"; }

// The live map: the current area's markers, and the remembered cells over
// the fog when asked.
let liveArea = null;     // the current area's record, from /atlas.json
let liveAreaKey = "";
let rememberedPicture = null;
async function refreshLiveArea() {
  const a = status && status.atlas;
  const key = a ? a.m + "/" + a.p + "/" + a.k : "";
  try {
    liveArea = a ? (await getJson("/atlas.json", areaQuery(a))).areas[0] || null : null;
  } catch (e) {
    liveArea = null;
  }
  liveAreaKey = key;
  showLivePins();
  if ($("rememberedBox").checked) drawRemembered(true);
}
function showLivePins() {
  const o = $("overlay");
  for (const e of o.querySelectorAll(".pin")) e.remove();
  if (!liveArea) return;
  for (const m of liveArea.markers) pin(m, o, kMapW, kMapH + kStripH);
}
function remembered(area, x, y) {
  return (parseInt(area.remembered[y].substr(15 - (x >> 2), 1), 16) >> (x & 3)) & 1;
}
let rememberedTimer = 0;
async function drawRemembered(again) {
  const c = $("remembered");
  const g = c.getContext("2d");
  clearTimeout(rememberedTimer);
  if (!$("rememberedBox").checked || !liveArea) {
    g.clearRect(0, 0, c.width, c.height);
    return;
  }
  try {
    if (again || !rememberedPicture) {
      const url = await getPicture(liveArea);
      const image = new Image();
      await new Promise((resolve) => { image.onload = resolve; image.onerror = resolve; image.src = url; });
      rememberedPicture = image;
    }
    // The cells the window shows under fog now.
    const state = await getJson("/state.json");
    g.clearRect(0, 0, c.width, c.height);
    g.globalAlpha = 0.75;
    for (let y = 0; y < 32; ++y) {
      for (let x = 0; x < 64; ++x) {
        if (!remembered(liveArea, x, y)) continue;
        if (cellIcons(state, x, y).indexOf(52) < 0) continue;
        g.drawImage(rememberedPicture, x * kCell, y * kCell, kCell, kCell, x * kCell, y * kCell, kCell, kCell);
      }
    }
    body.dataset.remembered = String(Date.now());
  } catch (e) {}
  rememberedTimer = setTimeout(() => drawRemembered(true), 5000);
}
$("rememberedBox").addEventListener("change", () => drawRemembered(true));
function showWayOut() {
  const b = $("wayOut");
  const a = status && status.atlas;
  const known = !!(a && a.entrance);
  b.disabled = !known;
  b.textContent = known ? "Way out" : a ? "Way out: entrance not known" : "Way out: no area";
  b.title = known ? "The route to " + a.entrance.join(", ") + ", where the party came in" :
    "The atlas knows no entrance of the area the party is in";
  const key = a ? a.m + "/" + a.p + "/" + a.k : "";
  if (key !== liveAreaKey) { liveAreaKey = key; rememberedPicture = null; refreshLiveArea(); }
}
$("wayOut").addEventListener("click", async () => {
  try {
    const r = await fetch(address("/atlas/wayout"), {method: "POST", body: ""});
    $("explain").textContent = r.ok ? "The way out: the route to the entrance" : await r.text();
  } catch (e) {}
});

// The atlas view: the areas by mission, and one area's map.
let atlas = null;
let shown = null;       // the area shown
let zoom = 1;
let chosenCell = null;  // the cell tapped on the area's map
let moving = null;      // the marker being moved
function say(text) { $("atlasSay").textContent = text; }
async function openAtlas() {
  body.classList.add("atlas");
  $("atlas").classList.remove("one");
  try {
    atlas = await getJson("/atlas.json");
  } catch (e) {
    atlas = {areas: [], current: null};
    $("atlasEmpty").textContent = String(e.message || e);
  }
  const list = $("missions");
  list.textContent = "";
  if (!atlas.areas.length && !$("atlasEmpty").textContent) $("atlasEmpty").textContent = "No area seen yet.";
  let mission = -1, grid = null;
  const pictures = [];
  for (const a of atlas.areas) {
    if (a.m !== mission) {
      mission = a.m;
      const h = document.createElement("h2");
      h.textContent = "Mission " + (a.m + 1);
      list.appendChild(h);
      grid = document.createElement("div");
      grid.className = "areas";
      list.appendChild(grid);
    }
    const b = document.createElement("button");
    b.type = "button";
    b.className = "area" + (sameArea(a, atlas.current) ? " here" : "");
    b.dataset.area = a.m + "/" + a.p + "/" + a.k;
    const img = document.createElement("img");
    img.alt = a.title;
    b.appendChild(img);
    const t = document.createElement("div");
    t.textContent = "Planet " + a.p + ", " + a.k + (sameArea(a, atlas.current) ? " (here)" : "");
    b.appendChild(t);
    const f = document.createElement("div");
    f.textContent = Math.round(a.explored / a.cells * 100) + "% explored \u00b7 " + duration(a.timeSpent) +
      " \u00b7 last " + when(a.lastSeen);
    b.appendChild(f);
    b.addEventListener("click", () => openArea(a));
    grid.appendChild(b);
    pictures.push([img, a]);
  }
  // The small pictures one after the other (each is drawn by the windows).
  for (const [img, a] of pictures) {
    if (!body.classList.contains("atlas")) break;
    try { img.src = await getPicture(a); } catch (e) {}
  }
}
function closeAtlas() {
  body.classList.remove("atlas");
  if (location.pathname === "/atlas") history.replaceState(null, "", address("/"));
  refreshLiveArea();
}
function placeArea() {
  const scroll = $("areaScroll");
  const w = Math.max(64, (scroll.clientWidth || innerWidth - 12) * zoom);
  $("areaBox").style.width = w + "px";
  $("areaBox").style.height = w / 2 + "px";
}
async function openArea(a) {
  shown = a;
  chosenCell = null;
  moving = null;
  $("atlas").classList.add("one");
  $("areaTitle").textContent = a.title;
  $("areaFacts").textContent = Math.round(a.explored / a.cells * 100) + "% of the map's cells explored \u00b7 " +
    duration(a.timeSpent) + " spent \u00b7 first seen " + when(a.firstSeen) + " \u00b7 last " + when(a.lastSeen) +
    (a.entrance ? " \u00b7 entrance at " + a.entrance.join(", ") : "");
  $("download").href = address("/atlas/area.png", areaQuery(a));
  $("download").setAttribute("download", "mission-" + String(a.m + 1).padStart(5, "0") + "-planet-" + a.p + "-" +
    a.k + ".png");
  placeArea();
  showAreaMarks();
  say("");
  try { $("areaPicture").src = await getPicture(a); } catch (e) { say(String(e.message || e)); }
}
function showAreaMarks() {
  const a = shown;
  const g = $("trail").getContext("2d");
  g.clearRect(0, 0, 1024, 512);
  g.strokeStyle = "rgba(255, 160, 0, 0.8)";
  g.lineWidth = 3;
  g.beginPath();
  for (let i = 0; i + 1 < a.trail.length; i += 2) {
    const x = a.trail[i] * kCell + 8, y = a.trail[i + 1] * kCell + 8;
    if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
  }
  g.stroke();
  if (chosenCell) {
    g.strokeStyle = "#fff";
    g.lineWidth = 2;
    g.strokeRect(chosenCell[0] * kCell + 1, chosenCell[1] * kCell + 1, kCell - 2, kCell - 2);
  }
  const pins = $("areaPins");
  pins.textContent = "";
  const list = $("markerList");
  list.textContent = "";
  for (const m of a.markers) {
    pin(m, pins, 1024, 512);
    const li = document.createElement("li");
    const k = document.createElement("b");
    k.textContent = m.kind + " at " + m.x + ", " + m.y;
    const t = document.createElement("span");
    t.className = "text";
    t.textContent = m.text;
    const mv = document.createElement("button");
    mv.type = "button";
    mv.textContent = moving === m.id ? "Tap the new cell" : "Move";
    mv.addEventListener("click", () => { moving = moving === m.id ? null : m.id; showAreaMarks(); });
    const del = document.createElement("button");
    del.type = "button";
    del.textContent = "Delete";
    del.addEventListener("click", () => editMarker({op: "delete", id: m.id}));
    li.append(k, t, mv, del);
    li.dataset.id = String(m.id);
    list.appendChild(li);
  }
  $("markerCell").textContent = chosenCell ? "Cell " + chosenCell.join(", ") + ":" :
    "Tap a cell of the map to mark it.";
  $("markerAdd").disabled = !chosenCell;
}
async function editMarker(fields) {
  const a = shown;
  try {
    const r = await fetch(address("/atlas/marker"), {method: "POST",
      body: JSON.stringify(Object.assign(areaQuery(a), fields))});
    if (!r.ok) { say(await r.text()); return false; }
    const fresh = (await getJson("/atlas.json", areaQuery(a))).areas[0];
    if (fresh && shown === a) { shown = fresh; Object.assign(a, fresh); }
    moving = null;
    showAreaMarks();
    say(fields.op === "add" ? "Marker added." : fields.op === "move" ? "Marker moved." : "Marker deleted.");
    return true;
  } catch (e) {
    say("Overseer is not reachable.");
    return false;
  }
}
$("areaBox").addEventListener("click", (event) => {
  const r = $("areaBox").getBoundingClientRect();
  const x = Math.floor((event.clientX - r.left) / r.width * 64);
  const y = Math.floor((event.clientY - r.top) / r.height * 32);
  if (x < 0 || y < 0 || x >= 64 || y >= 32) return;
  if (moving !== null) {
    editMarker({op: "move", id: moving, x: x, y: y});
    return;
  }
  chosenCell = [x, y];
  showAreaMarks();
});
$("markerAdd").addEventListener("click", async () => {
  if (!chosenCell) return;
  const done = await editMarker({op: "add", x: chosenCell[0], y: chosenCell[1], kind: $("markerKind").value,
    text: $("markerText").value});
  if (done) { $("markerText").value = ""; chosenCell = null; showAreaMarks(); }
});
$("zoomIn").addEventListener("click", () => { zoom = Math.min(8, zoom * 1.5); placeArea(); });
$("zoomOut").addEventListener("click", () => { zoom = Math.max(1, zoom / 1.5); placeArea(); });
$("areaBack").addEventListener("click", () => openAtlas());
$("atlasButton").addEventListener("click", () => openAtlas());
$("atlasClose").addEventListener("click", closeAtlas);
window.addEventListener("resize", () => { if (shown) placeArea(); });
if (atlasAtStart && view === "page") openAtlas();
</script>
</body>
</html>
)PAGE";

}  // namespace

// The text is the same for every path and every client: the script picks its view from
// location.pathname and takes the token from its own query string, so nothing has to be filled in
// per request. In exchange, the script carries the window's geometry as constants that must match
// the pictures served. A map of 64 by 32 cells at 16 pixels is 1024 by 512, and the 16-pixel strip
// makes the canvas 528 high. Ticking the first option therefore posts a click at x = 100 + 6 =
// 106, y = 512 + 8 = 520, inside the strip.
const std::string& livePage() {
    static const std::string page(kPage);
    // Returning a reference spares a copy of the whole page on each call. The string is const and
    // does not change after it is built, so threads can read it at the same time without a lock,
    // and the reference stays valid until static objects are destroyed at exit.
    return page;
}

}  // namespace overseer
