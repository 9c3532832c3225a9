#include "serve/Page.h"

namespace overseer {

namespace {

// The pictures come as PNG pieces over Server-Sent Events (/events), each
// drawn at its place, in order, on a canvas of the window's size; the canvas
// is scaled by the browser with whole pixels kept sharp. A click or tap on the
// main window's canvas is sent as the pixel of the window it fell on.
const char kPage[] = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Overseer</title>
<style>
html, body { margin: 0; background: #000; color: #ddd; font: 15px sans-serif; }
canvas { display: block; image-rendering: pixelated; image-rendering: crisp-edges;
         touch-action: manipulation; }
#map { width: 100%; height: auto; cursor: crosshair; }
#monitor { width: min(100%, 480px); height: auto; margin-top: 4px; }
body.monitor-only #map { display: none; }
body.monitor-only #monitor { width: 120px; margin: 0; }
#status { display: none; position: fixed; left: 0; right: 0; top: 0; padding: 6px 10px;
          background: #a00; color: #fff; }
body.down #status { display: block; }
</style>
</head>
<body>
<div id="status">Disconnected from Overseer: reconnecting&hellip;</div>
<canvas id="map" width="1024" height="528"></canvas>
<canvas id="monitor" width="120" height="90"></canvas>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token");
function address(path, query) {
  const q = new URLSearchParams(query || {});
  if (token) q.set("token", token);
  const s = q.toString();
  return s ? path + "?" + s : path;
}
if (location.pathname === "/monitor") document.body.classList.add("monitor-only");
const canvases = [document.getElementById("map"), document.getElementById("monitor")];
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
  source.onopen = () => document.body.classList.remove("down");
  source.onmessage = (event) => {
    const pieces = JSON.parse(event.data);
    drawing = drawing.then(async () => {
      for (const piece of pieces) await drawPiece(piece);
      updates += 1;
      document.body.dataset.updates = String(updates);
    });
  };
  source.onerror = () => {
    document.body.classList.add("down");
    if (source.readyState === EventSource.CLOSED) {
      source.close();
      setTimeout(connect, 1000);
    }
  };
}
connect();

canvases[0].addEventListener("click", (event) => {
  const c = canvases[0];
  const r = c.getBoundingClientRect();
  const x = Math.floor((event.clientX - r.left) * c.width / r.width);
  const y = Math.floor((event.clientY - r.top) * c.height / r.height);
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return;
  fetch(address("/click", {x: x, y: y}), {method: "POST"}).catch(() => {});
});
</script>
</body>
</html>
)PAGE";

}  // namespace

const std::string& livePage() {
    static const std::string page(kPage);
    return page;
}

}  // namespace overseer
