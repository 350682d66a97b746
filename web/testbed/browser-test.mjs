// The browser testbed in a real headless Chromium, driven over the DevTools protocol: the page is
// served by a plain static server on localhost; the test switches through every scene and checks
// that each draws (the canvas is not blank), that keys and a mouse drag change the world, and that
// the console shows no error.
//
// Usage: node --experimental-websocket browser-test.mjs TESTBED_DIR [CHROMIUM]
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";

const root = process.argv[2];
const chromium = process.argv[3] || "chromium";
const types = { ".html": "text/html", ".mjs": "text/javascript", ".js": "text/javascript" };

// ------------------------------------------------------------------------------- server, browser

const server = createServer((req, res) => {
  const path = join(root, new URL(req.url, "http://localhost").pathname.replace(/\/$/, "/index.html"));
  try {
    const body = readFileSync(path);
    res.writeHead(200, { "content-type": types[extname(path)] || "application/octet-stream" });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${server.address().port}/`;

const profile = mkdtempSync(join(tmpdir(), "kinetra-chromium-"));
const flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  `--user-data-dir=${profile}`, "--remote-debugging-port=0", "--window-size=1280,800", "about:blank"];
if (process.getuid?.() === 0) flags.push("--no-sandbox"); // Chromium refuses to start as root without it
// Its own process group, so that the helpers it starts end with it.
const browser = spawn(chromium, flags, { stdio: ["ignore", "ignore", "pipe"], detached: true });
const endpoint = await new Promise((resolve, reject) => {
  let text = "";
  browser.stderr.on("data", (d) => {
    text += d;
    const m = text.match(/DevTools listening on (ws:\/\/\S+)/);
    if (m) resolve(m[1]);
  });
  browser.on("exit", (code) => reject(new Error(`chromium exited with ${code}: ${text}`)));
});

// ------------------------------------------------------------------------------ DevTools protocol

const port = new URL(endpoint).port;
const target = await (await fetch(`http://127.0.0.1:${port}/json/new?${url}`, { method: "PUT" })).json();
const ws = new WebSocket(target.webSocketDebuggerUrl);
await new Promise((r) => ws.addEventListener("open", r));
let nextId = 1;
const pending = new Map();
const problems = [];
ws.addEventListener("message", (event) => {
  const msg = JSON.parse(event.data);
  if (msg.id && pending.has(msg.id)) {
    pending.get(msg.id)(msg);
    pending.delete(msg.id);
  } else if (msg.method === "Runtime.exceptionThrown") {
    problems.push(msg.params.exceptionDetails.exception?.description || msg.params.exceptionDetails.text);
  } else if (msg.method === "Runtime.consoleAPICalled" && ["error", "assert"].includes(msg.params.type)) {
    problems.push(msg.params.args.map((a) => a.value ?? a.description).join(" "));
  } else if (msg.method === "Log.entryAdded" && msg.params.entry.level === "error") {
    problems.push(msg.params.entry.text);
  }
});
function send(method, params = {}) {
  const id = nextId++;
  ws.send(JSON.stringify({ id, method, params }));
  return new Promise((resolve, reject) => pending.set(id, (msg) => (msg.error ? reject(new Error(msg.error.message)) : resolve(msg.result))));
}
async function evaluate(expression) {
  const r = await send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
  if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || expression);
  return r.result.value;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function waitFrames(n) {
  const start = await evaluate("window.kinetraTestbed.frames");
  for (let i = 0; i < 400; i++) {
    if ((await evaluate("window.kinetraTestbed.frames")) >= start + n) return;
    await sleep(10);
  }
  throw new Error("the page stopped drawing frames");
}
async function key(k, code = k) {
  await send("Input.dispatchKeyEvent", { type: "keyDown", key: k, code, text: k.length === 1 ? k : undefined });
  await send("Input.dispatchKeyEvent", { type: "keyUp", key: k, code });
}
async function mouse(type, x, y, extra = {}) {
  await send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1, ...extra });
}
// Non-black pixels of the view's canvas.
const litPixels = `(() => { const c = document.getElementById("view");
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data; let n = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 30) n++; return n; })()`;

// ------------------------------------------------------------------------------------------ test

let failed = false;
try {
  await send("Runtime.enable");
  await send("Log.enable");
  await send("Page.enable");
  await send("Page.navigate", { url });
  for (let i = 0; i < 500 && !(await evaluate("!!window.kinetraTestbed")); i++) await sleep(20);
  await waitFrames(3);

  const names = await evaluate("window.kinetraTestbed.names");
  assert.equal(names.length, 46, "every desktop scene is in the page");
  for (let i = 0; i < names.length; i++) {
    await evaluate(`window.kinetraTestbed.choose(${i})`);
    await waitFrames(2);
    const lit = await evaluate(litPixels);
    assert.ok(lit > 200, `scene "${names[i]}" draws (${lit} lit pixels)`);
  }

  // ] and [ step through the list.
  await evaluate("window.kinetraTestbed.choose(0)");
  await key("]");
  assert.equal(await evaluate("window.kinetraTestbed.scene()"), 1);
  await key("[");
  assert.equal(await evaluate("window.kinetraTestbed.scene()"), 0);

  // The Pyramid: p pauses (the world stops), Space fires a bomb, a drag moves a body.
  const pyramid = names.indexOf("Pyramid");
  await evaluate(`window.kinetraTestbed.choose(${pyramid})`);
  await waitFrames(30);
  await key("p");
  await waitFrames(2);
  const paused = await evaluate("window.kinetraTestbed.testbed.stateDigest()");
  await waitFrames(5);
  assert.equal(await evaluate("window.kinetraTestbed.testbed.stateDigest()"), paused, "p pauses");
  await key("p");
  const bodies = await evaluate("window.kinetraTestbed.testbed.bodyCount()");
  await key(" ", "Space");
  await waitFrames(2);
  assert.equal(await evaluate("window.kinetraTestbed.testbed.bodyCount()"), bodies + 1, "Space fires a bomb");

  // Drag a box of the pyramid's middle sideways with the left button.
  await evaluate(`window.kinetraTestbed.choose(${pyramid})`);
  await waitFrames(60);
  const [sx, sy] = await evaluate("window.kinetraTestbed.worldToScreen(0, 10)");
  const before = await evaluate("window.kinetraTestbed.testbed.stateDigest()");
  await mouse("mousePressed", sx, sy);
  for (let k = 1; k <= 10; k++) {
    await mouse("mouseMoved", sx + 20 * k, sy - 10 * k, { buttons: 1 });
    await waitFrames(1);
  }
  await mouse("mouseReleased", sx + 200, sy - 100);
  await waitFrames(5);
  assert.notEqual(await evaluate("window.kinetraTestbed.testbed.stateDigest()"), before, "a drag changes the world");

  // A scene key reaches the scene: in "Body Types", d makes the platform dynamic.
  const types = names.indexOf("Body Types");
  if (types >= 0) {
    await evaluate(`window.kinetraTestbed.choose(${types})`);
    await waitFrames(10);
    await key("d");
    await waitFrames(30);
    const moved = await evaluate("window.kinetraTestbed.testbed.stateDigest()");
    await waitFrames(10);
    assert.notEqual(await evaluate("window.kinetraTestbed.testbed.stateDigest()"), moved);
  }

  // The wheel zooms and Fit frames the world.
  const zoom = await evaluate("window.kinetraTestbed.camera.zoom");
  await send("Input.dispatchMouseEvent", { type: "mouseWheel", x: 300, y: 300, deltaX: 0, deltaY: -100 });
  await waitFrames(2);
  assert.ok((await evaluate("window.kinetraTestbed.camera.zoom")) < zoom, "the wheel zooms in");

  assert.deepEqual(problems, [], "the console shows no error");
  console.log(`ok: ${names.length} scenes drawn; keys, drag, wheel and bombs work; no console error`);
} catch (error) {
  failed = true;
  console.error(error);
  try {
    const shot = await send("Page.captureScreenshot", { format: "png" });
    const file = join(tmpdir(), "kinetra-testbed-failure.png");
    (await import("node:fs")).writeFileSync(file, Buffer.from(shot.data, "base64"));
    console.error(`screenshot: ${file}; console: ${JSON.stringify(problems)}`);
  } catch { /* the browser is gone */ }
} finally {
  ws.close();
  const exited = new Promise((r) => browser.once("exit", r));
  process.kill(-browser.pid, "SIGTERM");
  await exited;
  await sleep(200);
  server.close();
  rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
}
process.exit(failed ? 1 : 0);
