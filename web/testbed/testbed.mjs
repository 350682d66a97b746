// The browser testbed: the desktop testbed's scenes (compiled to WebAssembly in testbed-core.mjs)
// drawn on a canvas, with the desktop shell's keys, mouse and panel. The camera is this page's:
// at zoom 1 the view is 50 m high, centred where the scene asks.
//
// Keys: [ and ] step through the scenes, r restarts, p pauses, Space fires a bomb, z and x zoom
// out and in, the arrows pan, Home resets the view, F2 frames the world; every other key goes to
// the scene. Mouse: drag bodies with the left button, Shift-drag to aim a bomb, the right button
// pans, the wheel zooms about the cursor.
import createTestbedCore from "./testbed-core.mjs";

const core = await createTestbedCore();
const testbed = new core.WebTestbed();
const canvas = document.getElementById("view");
const ctx = canvas.getContext("2d");
const sceneList = document.getElementById("scenes");
const filter = document.getElementById("filter");
const panel = document.getElementById("panel");
const fpsLine = document.getElementById("fps");

const DEFAULT_HEIGHT = 50;
const camera = { zoom: 1 };
let selection = 0;
let rightDrag = null;
const frameTimes = [];

// -------------------------------------------------------------------------------------- camera

function viewSize() {
  return { width: canvas.width, height: canvas.height };
}

function scale() {
  return viewSize().height / (DEFAULT_HEIGHT * camera.zoom);
}

function worldToScreen(x, y) {
  const [cx, cy] = testbed.viewCenter();
  const { width, height } = viewSize();
  const s = scale();
  return [width / 2 + (x - cx) * s, height / 2 - (y - cy) * s];
}

function screenToWorld(px, py) {
  const [cx, cy] = testbed.viewCenter();
  const { width, height } = viewSize();
  const s = scale();
  return [cx + (px - width / 2) / s, cy - (py - height / 2) / s];
}

function clampZoom(z) {
  return Math.min(1e3, Math.max(1e-3, z));
}

function zoomAbout(factor, px, py) {
  const [wx, wy] = screenToWorld(px, py);
  camera.zoom = clampZoom(camera.zoom * factor);
  const [nx, ny] = screenToWorld(px, py);
  const [cx, cy] = testbed.viewCenter();
  testbed.setViewCenter(cx + wx - nx, cy + wy - ny);
}

function pan(fx, fy) {
  const [cx, cy] = testbed.viewCenter();
  const h = DEFAULT_HEIGHT * camera.zoom;
  testbed.setViewCenter(cx + fx * h, cy + fy * h);
}

function fit() {
  const b = testbed.contentBounds();
  if (b.length !== 4) return;
  testbed.setViewCenter((b[0] + b[2]) / 2, (b[1] + b[3]) / 2);
  const { width, height } = viewSize();
  const needHeight = Math.max(b[3] - b[1], (b[2] - b[0]) * height / width, 1e-3);
  camera.zoom = clampZoom(1.1 * needHeight / DEFAULT_HEIGHT);
}

function resetView() {
  camera.zoom = 1;
  testbed.setViewCenter(0, 20);
}

// --------------------------------------------------------------------------------------- scenes

function sceneNames() {
  const names = [];
  for (let i = 0; i < testbed.sceneCount(); i++) names.push(testbed.sceneName(i));
  return names;
}
const names = sceneNames();

function fillList() {
  const text = filter.value.toLowerCase();
  sceneList.replaceChildren();
  names.forEach((name, i) => {
    if (text && !name.toLowerCase().includes(text)) return;
    const option = new Option(name, String(i), false, i === selection);
    sceneList.add(option);
  });
}

function choose(index) {
  selection = (index + names.length) % names.length;
  testbed.setScene(selection);
  resetView();
  fillList();
  pendingFit = true;
}

filter.addEventListener("input", fillList);
sceneList.addEventListener("change", () => choose(Number(sceneList.value)));

// ---------------------------------------------------------------------------------------- panel

for (const box of panel.querySelectorAll("input[type=checkbox][data-setting]")) {
  testbed.set(box.dataset.setting, box.checked ? 1 : 0);
  box.addEventListener("change", () => testbed.set(box.dataset.setting, box.checked ? 1 : 0));
}
for (const [id, lo, hi] of [["velocityIterations", 1, 500], ["positionIterations", 0, 100]]) {
  const field = document.getElementById(id);
  field.addEventListener("change", () => {
    const v = Math.min(hi, Math.max(lo, Math.round(Number(field.value) || lo)));
    field.value = v;
    testbed.set(id, v);
  });
}
const hertz = document.getElementById("hertz");
document.getElementById("pause").onclick = () => testbed.set("pause", testbed.get("pause") ? 0 : 1);
document.getElementById("single").onclick = () => {
  testbed.set("pause", 1);
  testbed.set("singleStep", 1);
};
document.getElementById("restart").onclick = () => choose(selection);
document.getElementById("fit").onclick = fit;

// ------------------------------------------------------------------------------- keys and mouse

function editing() {
  const a = document.activeElement;
  return a && (a.tagName === "INPUT" || a.tagName === "SELECT") && a.type !== "checkbox";
}

window.addEventListener("keydown", (e) => {
  if (editing()) {
    if (e.key === "Enter") document.activeElement.blur(); // Enter ends an edit
    return;
  }
  const shell = {
    "[": () => choose(selection - 1), "]": () => choose(selection + 1),
    r: () => choose(selection), p: () => testbed.set("pause", testbed.get("pause") ? 0 : 1),
    " ": () => testbed.launchBomb(),
    z: () => { camera.zoom = Math.min(20, Math.max(0.02, camera.zoom * 1.1)); },
    x: () => { camera.zoom = Math.min(20, Math.max(0.02, camera.zoom * 0.9)); },
    ArrowLeft: () => pan(-0.05, 0), ArrowRight: () => pan(0.05, 0),
    ArrowUp: () => pan(0, 0.05), ArrowDown: () => pan(0, -0.05),
    Home: resetView, F2: fit, F1: () => pan(-0.05, 0),
  };
  if (shell[e.key]) {
    shell[e.key]();
    e.preventDefault();
  } else if (e.key.length === 1) {
    testbed.key(e.key.charCodeAt(0));
  }
});
window.addEventListener("keyup", (e) => {
  if (!editing() && e.key.length === 1) testbed.keyUp(e.key.charCodeAt(0));
});

canvas.addEventListener("contextmenu", (e) => e.preventDefault());
canvas.addEventListener("mousedown", (e) => {
  document.activeElement?.blur(); // a press in the view ends an edit in the panel
  const [x, y] = screenToWorld(e.offsetX, e.offsetY);
  if (e.button === 0) testbed.mouseDown(x, y, e.shiftKey);
  if (e.button === 2) rightDrag = [x, y];
});
window.addEventListener("mouseup", (e) => {
  const r = canvas.getBoundingClientRect();
  const [x, y] = screenToWorld(e.clientX - r.left, e.clientY - r.top);
  if (e.button === 0) testbed.mouseUp(x, y);
  if (e.button === 2) rightDrag = null;
});
canvas.addEventListener("mousemove", (e) => {
  const [x, y] = screenToWorld(e.offsetX, e.offsetY);
  testbed.mouseMove(x, y);
  if (rightDrag) {
    // Panning keeps the world point under the cursor fixed.
    const [cx, cy] = testbed.viewCenter();
    testbed.setViewCenter(cx - (x - rightDrag[0]), cy - (y - rightDrag[1]));
  }
});
canvas.addEventListener("wheel", (e) => {
  zoomAbout(e.deltaY < 0 ? 1 / 1.1 : 1.1, e.offsetX, e.offsetY);
  e.preventDefault();
}, { passive: false });

// -------------------------------------------------------------------------------------- drawing

function rgb(r, g, b, a = 1) {
  return `rgba(${Math.round(255 * r)},${Math.round(255 * g)},${Math.round(255 * b)},${a})`;
}

function draw(commands) {
  const s = scale();
  ctx.lineWidth = 1;
  for (let i = 0; i < commands.length;) {
    const kind = commands[i];
    if (kind === 1) {
      const n = commands[i + 1], solid = commands[i + 2];
      const [r, g, b] = commands.subarray(i + 3, i + 6);
      ctx.beginPath();
      for (let k = 0; k < n; k++) {
        const [px, py] = worldToScreen(commands[i + 6 + 2 * k], commands[i + 7 + 2 * k]);
        if (k === 0) ctx.moveTo(px, py); else ctx.lineTo(px, py);
      }
      ctx.closePath();
      if (solid) { ctx.fillStyle = rgb(0.5 * r, 0.5 * g, 0.5 * b, 0.5); ctx.fill(); }
      ctx.strokeStyle = rgb(r, g, b);
      ctx.stroke();
      i += 6 + 2 * n;
    } else if (kind === 2) {
      const solid = commands[i + 1];
      const [r, g, b, x, y, radius, ax, ay] = commands.subarray(i + 2, i + 10);
      const [px, py] = worldToScreen(x, y);
      ctx.beginPath();
      ctx.arc(px, py, Math.max(radius * s, 0.5), 0, 2 * Math.PI);
      if (solid) { ctx.fillStyle = rgb(0.5 * r, 0.5 * g, 0.5 * b, 0.5); ctx.fill(); }
      ctx.strokeStyle = rgb(r, g, b);
      ctx.stroke();
      if (solid) {
        const [qx, qy] = worldToScreen(x + radius * ax, y + radius * ay);
        ctx.beginPath(); ctx.moveTo(px, py); ctx.lineTo(qx, qy); ctx.stroke();
      }
      i += 10;
    } else if (kind === 3) {
      const [r, g, b, x1, y1, x2, y2] = commands.subarray(i + 1, i + 8);
      const [p1x, p1y] = worldToScreen(x1, y1);
      const [p2x, p2y] = worldToScreen(x2, y2);
      ctx.strokeStyle = rgb(r, g, b);
      ctx.beginPath(); ctx.moveTo(p1x, p1y); ctx.lineTo(p2x, p2y); ctx.stroke();
      i += 8;
    } else if (kind === 4) {
      const [r, g, b, x, y, size] = commands.subarray(i + 1, i + 7);
      const [px, py] = worldToScreen(x, y);
      ctx.fillStyle = rgb(r, g, b);
      ctx.fillRect(px - size / 2, py - size / 2, size, size);
      i += 7;
    } else {
      throw new Error(`unknown draw command ${kind} at ${i}`);
    }
  }
}

function drawTexts(texts) {
  ctx.font = "13px monospace";
  for (const t of texts) {
    ctx.fillStyle = t.world ? "rgb(128,230,128)" : "rgb(230,153,153)";
    const [x, y] = t.world ? worldToScreen(t.x, t.y) : [t.x, t.y];
    ctx.fillText(t.text, x, y);
  }
}

let pendingFit = false;

function frame(now) {
  canvas.width = window.innerWidth - panel.offsetWidth;
  canvas.height = window.innerHeight;
  ctx.fillStyle = "#000";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const hz = Math.min(120, Math.max(5, Number(hertz.value) || 60));
  testbed.frame(hz);
  draw(testbed.commands());
  drawTexts(testbed.texts());
  if (pendingFit) {
    // A scene whose content lies wholly outside the view it starts with is shown framed.
    pendingFit = false;
    const b = testbed.contentBounds();
    if (b.length === 4) {
      const [lx, ly] = worldToScreen(b[0], b[1]);
      const [ux, uy] = worldToScreen(b[2], b[3]);
      if (ux < 0 || lx > canvas.width || ly < 0 || uy > canvas.height) fit();
    }
  }
  frameTimes.push(now);
  while (frameTimes.length > 0 && now - frameTimes[0] > 1000) frameTimes.shift();
  fpsLine.textContent = `${frameTimes.length} frames per second, ${testbed.bodyCount()} bodies`;
  window.kinetraTestbed.frames += 1;
  requestAnimationFrame(frame);
}

// What the browser test reads and drives.
window.kinetraTestbed = {
  frames: 0, testbed, names, choose, fit, screenToWorld, worldToScreen, camera,
  scene: () => selection,
};
choose(0);
requestAnimationFrame(frame);
