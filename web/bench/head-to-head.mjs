// Kinetra's WebAssembly build against another engine's official WebAssembly SIMD build, on the
// scenes of the native side-by-side comparison (pyramid, pyramids, rain, chain), single thread, in
// one node process, alternating the two engines run by run, with the same guards: every pyramid
// stands, the rain stays in its box and piles up, the chains hold together.
//
// Usage: node head-to-head.mjs KINETRA_PACKAGE_DIR [--reps N]
// The other engine comes from the npm registry: the script installs
// @dimforge/rapier2d-simd-compat@0.19.3 into a cache folder (build/web-bench/) on first use.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const packageDir = resolve(process.argv[2] || ".");
const reps = Number(process.argv[process.argv.indexOf("--reps") + 1]) || 5;
const cache = resolve(packageDir, "..", "web-bench");
const PEER = "@dimforge/rapier2d-simd-compat@0.19.3";
if (!existsSync(join(cache, "node_modules", "@dimforge", "rapier2d-simd-compat"))) {
  mkdirSync(cache, { recursive: true });
  execFileSync("npm", ["install", "--no-save", "--no-audit", "--no-fund", "--prefix", cache, PEER],
               { stdio: "inherit" });
}
const require = createRequire(join(cache, "package.json"));
const RAPIER = (await import(pathToFileURL(require.resolve("@dimforge/rapier2d-simd-compat")).href)).default;
await RAPIER.init();
const kinetra = await (await import(pathToFileURL(join(packageDir, "index.mjs")).href)).load();

// ------------------------------------------------------------------------------------- scenes

// A scene is described once: static boxes (centre x, y, half width, height; thick, so that no
// engine's ground is a thin segment a fast drop can pass), dynamic boxes, circles, and chains of
// links pinned to the ground; each engine builds it its own way. Gravity (0, -10), 60 Hz,
// friction 0.6.
function pyramidBoxes(count, spacing) {
  const boxes = [];
  for (let p = 0; p < count; p++) {
    const x0 = (p - (count - 1) / 2) * spacing;
    for (let row = 0; row < 20; row++) {
      for (let i = 0; i < 20 - row; i++) {
        boxes.push([x0 + (i - (19 - row) / 2) * 1.0, 0.5 + row * 1.25]);
      }
    }
  }
  return boxes;
}
const SCENES = {
  pyramid: { steps: 600, statics: [[0, -1, 40, 1]], boxes: pyramidBoxes(1, 25) },
  pyramids: { steps: 300, statics: [[0, -1, 260, 1]], boxes: pyramidBoxes(20, 25) },
  rain: {
    steps: 600, statics: [[0, -1, 21, 1], [-21, 30, 1, 31], [21, 30, 1, 31]],
    circles: Array.from({ length: 3000 }, (_, k) => [-15 + (k % 60) * 0.5, 20 + Math.floor(k / 60) * 0.8]),
  },
  chain: { steps: 600, statics: [], chains: Array.from({ length: 8 }, (_, c) => (c - 3.5) * 130) },
};

function buildKinetra(scene) {
  const world = new kinetra.World({ gravity: [0, -10] });
  world.setSettings({ allowSleeping: false });
  const ground = world.createBody();
  for (const [x, y, hw, hh] of scene.statics) {
    ground.createFixture(kinetra.Shapes.box(hw, hh, [x, y]), { friction: 0.6 });
  }
  const box = kinetra.Shapes.box(0.5, 0.5);
  for (const p of scene.boxes || []) {
    world.createBody({ type: "dynamic", position: p, allowSleep: false }).createFixture(box, { density: 5, friction: 0.6 });
  }
  const ball = kinetra.Shapes.circle(0.25);
  for (const p of scene.circles || []) {
    world.createBody({ type: "dynamic", position: p, allowSleep: false }).createFixture(ball, { density: 1, friction: 0.6 });
  }
  const link = kinetra.Shapes.box(0.5, 0.125);
  const tips = [];
  for (const x0 of scene.chains || []) {
    let previous = ground;
    for (let i = 0; i < 60; i++) {
      const body = world.createBody({ type: "dynamic", position: [x0 + 0.5 + i, 100], allowSleep: false });
      body.createFixture(link, { density: 20, friction: 0.6, groupIndex: -1 });
      world.createJoint("revolute", previous, body, { anchor: [x0 + i, 100] });
      previous = body;
    }
    tips.push(previous);
  }
  return {
    step: () => world.step(1 / 60, 8, 3),
    poses: () => { const p = world.getPoses(); const out = []; for (let i = 3; i < p.length; i += 3) out.push([p[i], p[i + 1]]); return out; },
    dispose: () => world.dispose(),
  };
}

function buildPeer(scene) {
  const world = new RAPIER.World({ x: 0, y: -10 });
  world.timestep = 1 / 60;
  const ground = world.createRigidBody(RAPIER.RigidBodyDesc.fixed());
  for (const [x, y, hw, hh] of scene.statics) {
    world.createCollider(RAPIER.ColliderDesc.cuboid(hw, hh).setTranslation(x, y).setFriction(0.6), ground);
  }
  const bodies = [];
  const add = (p, collider) => {
    const body = world.createRigidBody(RAPIER.RigidBodyDesc.dynamic().setTranslation(p[0], p[1]).setCanSleep(false));
    world.createCollider(collider, body);
    bodies.push(body);
    return body;
  };
  for (const p of scene.boxes || []) add(p, RAPIER.ColliderDesc.cuboid(0.5, 0.5).setDensity(5).setFriction(0.6));
  for (const p of scene.circles || []) add(p, RAPIER.ColliderDesc.ball(0.25).setDensity(1).setFriction(0.6));
  for (const x0 of scene.chains || []) {
    let previous = ground;
    for (let i = 0; i < 60; i++) {
      // Links of a chain do not collide with each other (a group that filters itself out).
      const body = add([x0 + 0.5 + i, 100], RAPIER.ColliderDesc.cuboid(0.5, 0.125).setDensity(20)
        .setFriction(0.6).setCollisionGroups(0x00010002));
      const anchorPrev = previous === ground ? { x: x0, y: 100 } : { x: 0.5, y: 0 };
      world.createImpulseJoint(RAPIER.JointData.revolute(anchorPrev, { x: -0.5, y: 0 }), previous, body, true);
      previous = body;
    }
  }
  return {
    step: () => world.step(),
    poses: () => bodies.map((b) => { const t = b.translation(); return [t.x, t.y]; }),
    dispose: () => world.free(),
  };
}

// --------------------------------------------------------------------------------------- guards

function guard(name, scene, poses, settled, lowest) {
  if (scene.boxes) {
    // Every pyramid's top box stands near its settled height and above its column.
    const perPyramid = 210;
    for (let p = 0; p < poses.length / perPyramid; p++) {
      const top = poses[(p + 1) * perPyramid - 1];
      const start = scene.boxes[(p + 1) * perPyramid - 1];
      if (!(Math.abs(top[1] - settled[p]) < 0.2 && Math.abs(top[1] - 19.5) < 2 && Math.abs(top[0] - start[0]) < 0.5)) {
        return `pyramid ${p} fell (top at ${top[0].toFixed(2)}, ${top[1].toFixed(2)})`;
      }
    }
  }
  if (scene.circles) {
    for (const [x, y] of poses) {
      if (!(Number.isFinite(x) && y > 0 && Math.abs(x) < 20 && y < 20)) return `a drop left the box or did not pile (${x}, ${y})`;
    }
  }
  if (scene.chains) {
    // Each chain's tip swung at least 45 m down at some sample, and no chain came apart.
    for (let c = 0; c < scene.chains.length; c++) {
      if (!(lowest[c] < 100 - 45)) return `chain ${c} did not swing down (lowest tip ${lowest[c]})`;
      for (let i = 1; i < 60; i++) {
        const [ax, ay] = poses[c * 60 + i - 1], [bx, by] = poses[c * 60 + i];
        if (Math.hypot(bx - ax, by - ay) > 1.1) return `chain ${c} stretched past 110%`;
      }
    }
  }
  return null;
}

function run(build, name) {
  const scene = SCENES[name];
  const sim = build(scene);
  let settled = [];
  const lowest = (scene.chains || []).map(() => Infinity);
  let ms = 0;
  for (let i = 0; i < scene.steps; i++) {
    const t = performance.now();
    sim.step();
    ms += performance.now() - t;
    // Samples every 10 steps, outside the timing.
    if (i % 10 === 0 && scene.chains) {
      const p = sim.poses();
      lowest.forEach((y, c) => { lowest[c] = Math.min(y, p[(c + 1) * 60 - 1][1]); });
    }
    if (i === 120 && scene.boxes) {
      const p = sim.poses();
      settled = Array.from({ length: p.length / 210 }, (_, k) => p[(k + 1) * 210 - 1][1]);
    }
  }
  const failure = guard(name, scene, sim.poses(), settled, lowest);
  sim.dispose();
  return { ms: ms / scene.steps, failure };
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const rows = [];
let allPassed = true;
for (const name of Object.keys(SCENES)) {
  const k = [], p = [], ratios = [];
  for (let r = 0; r < reps; r++) {
    const a = run(buildKinetra, name);
    const b = run(buildPeer, name);
    for (const [who, res] of [["kinetra", a], ["peer", b]]) {
      if (res.failure) {
        allPassed = false;
        console.log(`guard failed: ${name} ${who}: ${res.failure}`);
      }
    }
    k.push(a.ms);
    p.push(b.ms);
    ratios.push(a.ms / b.ms);
  }
  rows.push([name, median(k), median(p), median(ratios)]);
}
console.log("scene       kinetra ms/step   peer ms/step   ratio (median of paired runs)");
for (const [name, a, b, r] of rows) {
  console.log(`${name.padEnd(10)}  ${a.toFixed(3).padStart(14)}  ${b.toFixed(3).padStart(13)}   ${r.toFixed(3)}`);
}
const worst = Math.max(...rows.map((r) => r[3]));
const best = Math.min(...rows.map((r) => r[3]));
console.log(`ratio worst=${worst.toFixed(3)} best=${best.toFixed(3)}`);
process.exit(allPassed ? 0 : 3);
