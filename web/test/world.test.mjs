// The package under node's test runner: physics against closed forms and the native engine's
// bits, listeners, queries, batch access, errors and use after destroy.
import assert from "node:assert/strict";
import { test } from "node:test";

import { load } from "../index.mjs";

const kinetra = await load();
const { World, Shapes, DestroyedError } = kinetra;

function withGround(gravity = [0, -10]) {
  const world = new World({ gravity });
  world.createBody().createFixture(Shapes.box(50, 10, [0, -10]));
  return world;
}

test("a falling body follows the integrator's closed form", () => {
  const world = new World({ gravity: [0, -10] });
  const body = world.createBody({ type: "dynamic", position: [0, 100] });
  body.createFixture(Shapes.circle(0.5), { density: 1 });
  const dt = Math.fround(1 / 60), n = 30;
  for (let i = 0; i < n; i++) world.step(dt);
  // Symplectic Euler: v = -g n dt, y = y0 - g dt^2 n (n + 1) / 2.
  assert.ok(Math.abs(body.linearVelocity[1] + 10 * n * dt) < 1e-4);
  assert.ok(Math.abs(body.position[1] - (100 - 10 * dt * dt * n * (n + 1) / 2)) < 1e-3);
  world.dispose();
});

test("a box comes to rest on the ground and falls asleep", () => {
  const world = withGround();
  const box = world.createBody({ type: "dynamic", position: [0, 4] });
  box.createFixture(Shapes.box(1, 1), { density: 1, friction: 0.3 });
  for (let i = 0; i < 120; i++) world.step();
  assert.ok(Math.abs(box.position[1] - 1) < 0.02, `y ${box.position[1]}`);
  assert.equal(box.mass, 4);
  assert.equal(box.awake, false);
  world.dispose();
});

test("the 20-row pyramid stands, with the native build's bits", () => {
  // The bits the native engine gives for this world are checked by the determinism pass; here the
  // pyramid must stand and its top box stay above its column.
  const world = new World({ gravity: [0, -10] });
  world.createBody().createFixture(Shapes.edge([-40, 0], [40, 0]));
  const rows = 20;
  for (let row = 0; row < rows; row++) {
    for (let i = 0; i < rows - row; i++) {
      const b = world.createBody({ type: "dynamic", position: [-(rows - row) * 0.5 + 0.5 + i, 0.5 + row * 1.0] });
      b.createFixture(Shapes.box(0.5, 0.5), { density: 5, friction: 0.6 });
    }
  }
  for (let i = 0; i < 300; i++) world.step();
  const poses = world.getPoses();
  const top = poses.length - 3;
  assert.ok(poses[top + 1] > 18.5, `top at ${poses[top + 1]}`);
  assert.ok(Math.abs(poses[top]) < 0.5);
  world.dispose();
});

test("listeners see contacts; a thrown error reaches step and the world goes on", () => {
  const world = withGround();
  const seen = [];
  world.setContactListener({
    beginContact(c) {
      seen.push(c.touching);
      throw new Error("from the listener");
    },
  });
  const ball = world.createBody({ type: "dynamic", position: [0, 0.6] });
  ball.createFixture(Shapes.circle(0.5), { density: 1 });
  assert.throws(() => { for (let i = 0; i < 30; i++) world.step(); }, /from the listener/);
  assert.deepEqual(seen, [true]);
  world.setContactListener(null);
  for (let i = 0; i < 30; i++) world.step();
  assert.ok(Math.abs(ball.position[1] - 0.5) < 0.02);
  world.dispose();
});

test("a one-way platform built in preSolve", () => {
  const world = new World({ gravity: [0, -10] });
  const platform = world.createBody({ position: [0, 3] }).createFixture(Shapes.box(3, 0.25));
  const ball = world.createBody({ type: "dynamic", position: [0, 1], linearVelocity: [0, 10] });
  ball.createFixture(Shapes.circle(0.25), { density: 1 });
  world.setContactListener({
    preSolve(c) {
      if (c.fixtureA.id !== platform.id && c.fixtureB.id !== platform.id) return;
      const [, y] = ball.position;
      if (y - 0.25 < 3.25 - 0.05 || ball.linearVelocity[1] > 0) c.enabled = false;
    },
  });
  for (let i = 0; i < 180; i++) world.step();
  assert.ok(Math.abs(ball.position[1] - 3.5) < 0.03, `y ${ball.position[1]}`);
  world.dispose();
});

test("ray casts find the closest hit and area queries the overlapping fixtures", () => {
  const world = new World({ gravity: [0, 0] });
  const boxes = [];
  for (let i = 0; i < 5; i++) {
    boxes.push(world.createBody({ position: [2 * i, 0] }).createFixture(Shapes.box(0.5, 0.5)));
  }
  const hit = world.rayCast([-5, 0.25], [20, 0.25]);
  assert.equal(hit.fixture.id, boxes[0].id);
  assert.ok(Math.abs(hit.point[0] + 0.5) < 1e-5);
  assert.ok(hit.normal[0] === -1 && Math.abs(hit.normal[1]) === 0);
  const found = world.queryAABB([3, -1], [7, 1]).map((f) => f.id).sort();
  assert.deepEqual(found, [boxes[2].id, boxes[3].id].sort());
  assert.equal(world.rayCast([0, 5], [1, 5]), null);
  world.dispose();
});

test("every joint kind is made and stepped", () => {
  const world = withGround();
  const ground = world.bodies[0];
  const dyn = (x, y) => {
    const b = world.createBody({ type: "dynamic", position: [x, y] });
    b.createFixture(Shapes.box(0.25, 0.25), { density: 1 });
    return b;
  };
  const hinge = world.createJoint("revolute", ground, dyn(0, 5), { anchor: [0, 5], enableMotor: true, motorSpeed: 2, maxMotorTorque: 1000 });
  const slider = world.createJoint("prismatic", ground, dyn(2, 5), { anchor: [2, 5], axis: [0, 1], enableLimit: true, lowerTranslation: -1, upperTranslation: 0 });
  const kinds = [
    hinge, slider,
    world.createJoint("distance", ground, dyn(4, 5), { anchorA: [4, 7], anchorB: [4, 5] }),
    world.createJoint("rope", ground, dyn(6, 5), { localAnchorA: [6, 7], maxLength: 2 }),
    world.createJoint("pulley", dyn(8, 5), dyn(10, 5), { groundA: [8, 8], groundB: [10, 8], anchorA: [8, 5], anchorB: [10, 5] }),
    world.createJoint("mouse", ground, dyn(12, 5), { target: [12, 6] }),
    world.createJoint("wheel", dyn(14, 5), dyn(14, 4), { anchor: [14, 4] }),
    world.createJoint("weld", dyn(16, 5), dyn(16.5, 5), { anchor: [16.25, 5] }),
    world.createJoint("friction", ground, dyn(18, 5), { maxForce: 1 }),
    world.createJoint("gear", hinge, slider, { ratio: 1 }),
  ].map((j) => j.kind);
  assert.deepEqual(kinds, kinetra.JOINT_KINDS);
  for (let i = 0; i < 60; i++) world.step();
  assert.ok(Math.abs(hinge.speed - 2) < 0.05, `speed ${hinge.speed}`);
  assert.ok(slider.coordinate <= 0.01 && slider.coordinate >= -1.01);
  assert.equal(world.jointCount, 10);
  world.dispose();
});

test("batch access reads and writes every body's pose in one call", () => {
  const world = new World({ gravity: [0, 0] });
  for (let i = 0; i < 100; i++) {
    world.createBody({ type: "dynamic", position: [i, 0] }).createFixture(Shapes.circle(0.25), { density: 1 });
  }
  const poses = world.getPoses();
  assert.equal(poses.length, 300);
  assert.equal(poses[3 * 42], 42);
  const moved = poses.map((v, i) => (i % 3 === 1 ? 7 : v));
  world.setPoses(moved);
  assert.deepEqual(Array.from(world.getPoses()), Array.from(moved));
  assert.equal(world.bodies[42].position[1], 7);
  assert.throws(() => world.setPoses(new Float32Array(5)), RangeError);
  assert.throws(() => world.setPoses(moved.map(() => NaN)), RangeError);
  world.dispose();
});

test("bad arguments are refused with clear errors", () => {
  const world = withGround();
  const body = world.createBody({ type: "dynamic" });
  const cases = [
    () => world.createBody({ type: "floating" }),
    () => world.createBody({ position: [NaN, 0] }),
    () => Shapes.circle(0),
    () => Shapes.polygon([[0, 0], [1, 1]]),
    () => body.createFixture(Shapes.polygon([[0, 0], [1, 1], [2, 2]])),
    () => body.createFixture(Shapes.edge([0, 0], [0, 0])),
    () => body.createFixture(Shapes.chain([[0, 0], [1, 0], [1, 0]])),
    () => body.createFixture(Shapes.circle(1), { density: -1 }),
    () => world.createJoint("hinge", body, body),
    () => world.createJoint("revolute", body, body),
    () => world.step(-1),
    () => world.queryAABB([1, 1], [0, 0]),
  ];
  for (const call of cases) assert.throws(call, RangeError, String(call));
  world.step();
  world.dispose();
});

test("destroyed objects and disposed worlds throw on use", () => {
  const world = withGround();
  const body = world.createBody({ type: "dynamic", position: [0, 3] });
  const fixture = body.createFixture(Shapes.circle(0.5), { density: 1 });
  const hinge = world.createJoint("revolute", world.bodies[0], body, { anchor: [0, 4] });
  const goodbyes = [];
  world.setContactListener({ jointDestroyed: (j) => goodbyes.push(j.id) });
  body.destroy();
  assert.deepEqual(goodbyes, [hinge.id]);
  for (const use of [() => body.position, () => fixture.body, () => hinge.anchorA,
                     () => body.createFixture(Shapes.circle(1)), () => body.destroy()]) {
    assert.throws(use, DestroyedError);
  }
  assert.equal(body.alive || fixture.alive || hinge.alive, false);
  let kept = null;
  world.setContactListener({ beginContact: (c) => { kept = c; } });
  world.createBody({ type: "dynamic", position: [0, 0.51] }).createFixture(Shapes.circle(0.5), { density: 1 });
  for (let i = 0; i < 10; i++) world.step();
  assert.ok(kept !== null);
  assert.throws(() => kept.touching, DestroyedError);
  world.dispose();
  assert.throws(() => world.step(), DestroyedError);
  assert.throws(() => world.createBody(), DestroyedError);
});

test("the world is locked inside callbacks", () => {
  const world = withGround();
  const errors = [];
  world.setContactListener({
    beginContact() {
      for (const attempt of [() => world.createBody(), () => world.step()]) {
        try { attempt(); } catch (e) { errors.push(e.message); }
      }
    },
  });
  world.createBody({ type: "dynamic", position: [0, 0.6] }).createFixture(Shapes.circle(0.5), { density: 1 });
  for (let i = 0; i < 10; i++) world.step();
  assert.equal(errors.length, 2);
  assert.ok(errors.every((m) => m.includes("stepping")));
  world.dispose();
});
