// Kinetra for JavaScript: the engine compiled to WebAssembly (kinetra-core.mjs), behind classes
// that name bodies, fixtures and joints by id, so that nothing a program holds can dangle. A
// destroyed object, or a world after dispose(), throws a DestroyedError on use; a listener's
// exception is kept while the engine finishes its step and thrown from step().
//
//   import { load } from "kinetra";
//   const kinetra = await load();
//   const world = new kinetra.World({ gravity: [0, -10] });
//   ...
//   world.dispose();
//
// Sections: errors - shapes - bodies, fixtures, joints, contacts - the world - loading.
import createKinetraCore from "./kinetra-core.mjs";

// --------------------------------------------------------------------------------------- errors

/** Thrown on use of a body, fixture, joint, contact or world that no longer exists. */
export class DestroyedError extends Error {
  constructor(what) {
    super(`${what} has been destroyed`);
    this.name = "DestroyedError";
  }
}

function refuse(what) {
  throw new RangeError(what);
}

function finite(...values) {
  return values.every((v) => Number.isFinite(v));
}

function vec(v, name) {
  if (!Array.isArray(v) && !(v instanceof Float32Array)) refuse(`${name} must be [x, y]`);
  if (v.length !== 2 || !finite(v[0], v[1])) refuse(`${name} must be two finite numbers`);
  return [v[0], v[1]];
}

// --------------------------------------------------------------------------------------- shapes

/** Shape descriptions; fixtures copy them. */
export const Shapes = {
  circle(radius, center = [0, 0]) {
    if (!(radius > 0) || !Number.isFinite(radius)) refuse("a circle's radius must be positive");
    return { kind: "circle", radius, center: vec(center, "center") };
  },
  polygon(vertices) {
    if (!Array.isArray(vertices) || vertices.length < 3 || vertices.length > 8) {
      refuse("a polygon takes 3 to 8 points");
    }
    return { kind: "polygon", vertices: vertices.map((p) => vec(p, "vertex")) };
  },
  box(halfWidth, halfHeight, center = [0, 0], angle = 0) {
    if (!(halfWidth > 0) || !(halfHeight > 0) || !finite(halfWidth, halfHeight, angle)) {
      refuse("a box's half extents must be positive");
    }
    const [cx, cy] = vec(center, "center");
    const c = Math.cos(angle), s = Math.sin(angle);
    const corners = [[-halfWidth, -halfHeight], [halfWidth, -halfHeight], [halfWidth, halfHeight],
                     [-halfWidth, halfHeight]];
    return { kind: "polygon", vertices: corners.map(([x, y]) => [cx + c * x - s * y, cy + s * x + c * y]) };
  },
  edge(v1, v2) {
    return { kind: "edge", vertices: [vec(v1, "v1"), vec(v2, "v2")] };
  },
  chain(vertices, loop = false) {
    if (!Array.isArray(vertices)) refuse("a chain takes an array of points");
    return { kind: "chain", vertices: vertices.map((p) => vec(p, "vertex")), loop };
  },
};

// ------------------------------------------------------------------ bodies, fixtures, joints, contacts

/** A rigid body of a world; made by World.createBody. */
export class Body {
  constructor(world, id) {
    this.world = world;
    this.id = id;
  }
  get alive() {
    return !this.world.disposed && this.world._core.alive(this.id);
  }
  _state() {
    const s = this.world._live()._core.bodyState(this.id);
    if (Number.isNaN(s[0])) throw new DestroyedError("this body");
    return s;
  }
  get position() { const s = this._state(); return [s[0], s[1]]; }
  get angle() { return this._state()[2]; }
  get linearVelocity() { const s = this._state(); return [s[3], s[4]]; }
  get angularVelocity() { return this._state()[5]; }
  get mass() { return this._state()[6]; }
  get inertia() { return this._state()[7]; }
  get awake() { return this._state()[8] === 1; }
  set awake(flag) { this._check(this.world._core.setAwake(this.id, !!flag)); }
  setTransform(position, angle) {
    const [x, y] = vec(position, "position");
    if (!Number.isFinite(angle)) refuse("angle must be finite");
    this._check(this.world._live()._core.setTransform(this.id, x, y, angle));
  }
  setVelocity(linear, angular = this.angularVelocity) {
    const [vx, vy] = vec(linear, "velocity");
    if (!Number.isFinite(angular)) refuse("angular velocity must be finite");
    this._check(this.world._live()._core.setVelocity(this.id, vx, vy, angular));
  }
  applyForce(force, point = null) { this._push(force, point, false); }
  applyLinearImpulse(impulse, point = null) { this._push(impulse, point, true); }
  _push(v, point, impulse) {
    const [fx, fy] = vec(v, "force");
    const [px, py] = point === null ? this.position : vec(point, "point");
    this._check(this.world._live()._core.applyForce(this.id, fx, fy, px, py, impulse));
  }
  /** Attaches a copy of the shape: {density (kg/m^2), friction, restitution, isSensor,
   * categoryBits, maskBits, groupIndex}. */
  createFixture(shape, def = {}) {
    this.world._unlocked("create a fixture");
    this._state();
    const id = this.world._core.createFixture(this.id, shape, def);
    if (id < 0) refuse("the shape or the fixture definition is not usable (degenerate or not finite)");
    return new Fixture(this.world, id);
  }
  destroy() {
    this.world._unlocked("destroy a body");
    this._check(this.world._live()._core.destroyBody(this.id));
  }
  _check(ok) {
    if (!ok) {
      this._state();
      this.world._unlocked("change a body");
      refuse("a value is not finite");
    }
  }
}

/** A shape on a body; made by Body.createFixture. */
export class Fixture {
  constructor(world, id) {
    this.world = world;
    this.id = id;
  }
  get alive() {
    return !this.world.disposed && this.world._core.alive(this.id);
  }
  get body() {
    const id = this.world._live()._core.fixtureBody(this.id);
    if (id < 0) throw new DestroyedError("this fixture");
    return new Body(this.world, id);
  }
  setMaterial({ friction = 0.2, restitution = 0, isSensor = false } = {}) {
    if (!this.world._live()._core.setFixtureMaterial(this.id, friction, restitution, isSensor)) {
      if (!this.alive) throw new DestroyedError("this fixture");
      refuse("friction and restitution must be finite and not negative");
    }
  }
  destroy() {
    this.world._unlocked("destroy a fixture");
    if (!this.world._live()._core.destroyFixture(this.id)) throw new DestroyedError("this fixture");
  }
}

/** A joint; made by World.createJoint. */
export class Joint {
  constructor(world, id, kind) {
    this.world = world;
    this.id = id;
    this.kind = kind;
  }
  get alive() {
    return !this.world.disposed && this.world._core.alive(this.id);
  }
  _state() {
    const s = this.world._live()._core.jointState(this.id);
    if (Number.isNaN(s[0])) throw new DestroyedError("this joint");
    return s;
  }
  get anchorA() { const s = this._state(); return [s[0], s[1]]; }
  get anchorB() { const s = this._state(); return [s[2], s[3]]; }
  /** The joint angle (revolute) or translation (prismatic, wheel); NaN for other kinds. */
  get coordinate() { return this._state()[4]; }
  get speed() { return this._state()[5]; }
  set motorSpeed(speed) {
    if (!this.world._live()._core.setMotorSpeed(this.id, speed)) {
      this._state();
      refuse("only revolute, prismatic and wheel joints have a motor, and its speed is finite");
    }
  }
  set target(point) {
    const [x, y] = vec(point, "target");
    if (!this.world._live()._core.setMouseTarget(this.id, x, y)) {
      this._state();
      refuse("only a mouse joint has a target");
    }
  }
  destroy() {
    this.world._unlocked("destroy a joint");
    if (!this.world._live()._core.destroyJoint(this.id)) throw new DestroyedError("this joint");
  }
}

/** A contact, valid only inside the callback that received it. */
export class Contact {
  constructor(world, pointer, epoch) {
    this.world = world;
    this._pointer = pointer;
    this._epoch = epoch;
  }
  _state() {
    const s = this.world._live()._core.contactState(this._pointer, this._epoch);
    if (s[0] < 0) throw new DestroyedError("this contact (valid only inside its callback)");
    return s;
  }
  get fixtureA() { return new Fixture(this.world, this._state()[0]); }
  get fixtureB() { return new Fixture(this.world, this._state()[1]); }
  get touching() { return this._state()[2] === 1; }
  get pointCount() { return this._state()[4]; }
  /** The world normal from A to B. */
  get normal() { const s = this._state(); return [s[5], s[6]]; }
  get enabled() { return this._state()[3] === 1; }
  /** Disabling lasts until the contact's next update (this step, from preSolve). */
  set enabled(flag) {
    if (!this.world._live()._core.setContactEnabled(this._pointer, this._epoch, !!flag)) {
      throw new DestroyedError("this contact (valid only inside its callback)");
    }
  }
}

// -------------------------------------------------------------------------------------- the world

const JOINT_KINDS = ["revolute", "prismatic", "distance", "rope", "pulley", "mouse", "wheel", "weld",
                     "friction"];

/** A world of bodies, fixtures and joints. Call dispose() when done: it frees the engine's memory. */
export class World {
  constructor(core, { gravity = [0, -10] } = {}) {
    const [gx, gy] = vec(gravity, "gravity");
    this._core = new core.CoreWorld(gx, gy);
    this.disposed = false;
    this._listener = null;
    this._error = null;
  }
  _live() {
    if (this.disposed) throw new DestroyedError("this world");
    return this;
  }
  _unlocked(what) {
    if (this._live()._core.locked()) {
      throw new Error(`cannot ${what} while the world is stepping (inside a callback)`);
    }
  }
  /** {type: "static" | "kinematic" | "dynamic", position, angle, linearVelocity, angularVelocity,
   * linearDamping, angularDamping, allowSleep, awake, fixedRotation, bullet, gravityScale}. */
  createBody(def = {}) {
    this._unlocked("create a body");
    if (def.type !== undefined && !["static", "kinematic", "dynamic"].includes(def.type)) {
      refuse(`body type must be "static", "kinematic" or "dynamic", not "${def.type}"`);
    }
    const id = this._core.createBody(def);
    if (id < 0) refuse("the body definition is not finite (or damping is negative)");
    return new Body(this, id);
  }
  /** A joint of a kind in JOINT_KINDS between two bodies, with the kind's fields (anchors in
   * world coordinates); or a gear: createJoint("gear", joint1, joint2, {ratio}). */
  createJoint(kind, a, b, def = {}) {
    this._unlocked("create a joint");
    if (kind === "gear") {
      const id = this._core.createGear(a.id, b.id, def.ratio ?? 1);
      if (id < 0) refuse("a gear couples two live revolute or prismatic joints");
      return new Joint(this, id, kind);
    }
    if (!JOINT_KINDS.includes(kind)) refuse(`unknown joint kind "${kind}"`);
    if (a.world !== this || b.world !== this) refuse("a joint's bodies must belong to its world");
    const id = this._core.createJoint(kind, a.id, b.id, def);
    if (id < 0) {
      a._state();
      b._state();
      refuse("a joint connects two different bodies, with a usable definition");
    }
    return new Joint(this, id, kind);
  }
  step(dt = 1 / 60, velocityIterations = 8, positionIterations = 3) {
    this._unlocked("step");
    if (!this._core.step(dt, velocityIterations, positionIterations)) {
      refuse("dt must be finite and not negative, the iterations not negative");
    }
    if (this._error !== null) {
      const error = this._error;
      this._error = null;
      throw error;
    }
  }
  setSettings({ allowSleeping = true, warmStarting = true, continuous = true, subStepping = false } = {}) {
    this._live()._core.setSettings(allowSleeping, warmStarting, continuous, subStepping);
  }
  set gravity(g) {
    const [x, y] = vec(g, "gravity");
    this._live()._core.setGravity(x, y);
  }
  get bodyCount() { return this._live()._core.bodyCount(); }
  get jointCount() { return this._live()._core.jointCount(); }
  get contactCount() { return this._live()._core.contactCount(); }

  /** {beginContact(c), endContact(c), preSolve(c), postSolve(c, normalImpulses),
   * jointDestroyed(joint), fixtureDestroyed(fixture)}; null removes it. */
  setContactListener(listener) {
    this._unlocked("change the listener");
    this._listener = listener;
    // The engine calls only the methods the listener has, so a world without a preSolve pays
    // nothing per contact. A user exception is kept for step() to throw, and the step's later
    // callbacks are skipped.
    const guard = (name, args) => {
      if (this._error !== null) return;
      try {
        listener[name](...args);
      } catch (error) {
        this._error = error;
      }
    };
    const contact = (name) => (pointer, epoch) => guard(name, [new Contact(this, pointer, epoch)]);
    const forward = {
      beginContact: contact("beginContact"),
      endContact: contact("endContact"),
      preSolve: contact("preSolve"),
      postSolve: (pointer, epoch, n0, n1) => guard("postSolve", [new Contact(this, pointer, epoch), [n0, n1]]),
      jointDestroyed: (id) => guard("jointDestroyed", [new Joint(this, id, "")]),
      fixtureDestroyed: (id) => guard("fixtureDestroyed", [new Fixture(this, id)]),
    };
    const wanted = {};
    for (const name of Object.keys(forward)) {
      if (listener !== null && typeof listener[name] === "function") wanted[name] = forward[name];
    }
    this._core.setListener(listener === null ? null : wanted);
  }

  /** The fixtures whose fat boxes overlap the box. */
  queryAABB(lower, upper) {
    const [lx, ly] = vec(lower, "lower");
    const [ux, uy] = vec(upper, "upper");
    if (lx > ux || ly > uy) refuse("lower must not exceed upper");
    return Array.from(this._live()._core.queryAABB(lx, ly, ux, uy), (id) => new Fixture(this, id));
  }
  /** The closest hit of the segment from p1 to p2: {fixture, point, normal, fraction} or null. */
  rayCast(p1, p2) {
    const [x1, y1] = vec(p1, "p1");
    const [x2, y2] = vec(p2, "p2");
    const h = this._live()._core.rayCastClosest(x1, y1, x2, y2);
    if (h.length === 0) return null;
    return { fixture: new Fixture(this, h[0]), point: [h[1], h[2]], normal: [h[3], h[4]], fraction: h[5] };
  }

  /** x, y, angle of every body in creation order: a Float32Array of 3 per body (a copy). */
  getPoses() { return this._live()._core.poses(); }
  /** vx, vy, angular velocity of every body in creation order. */
  getVelocities() { return this._live()._core.velocities(); }
  /** Writes x, y, angle of every body (a Float32Array or array of 3 per body). */
  setPoses(values) {
    this._unlocked("set poses");
    if (!this._core.setPoses(values)) refuse("setPoses takes 3 finite values per body");
  }
  /** The bodies in creation order (the rows of the batch arrays). */
  get bodies() { return Array.from(this._live()._core.bodyIds(), (id) => new Body(this, id)); }

  /** Frees the world and everything in it; every handle to it throws afterwards. */
  dispose() {
    if (!this.disposed) {
      this._core.setListener(null);
      this._core.delete();
      this.disposed = true;
    }
  }
}

// ---------------------------------------------------------------------------------------- loading

/** Instantiates the WebAssembly module: {World, Shapes, DestroyedError, JOINT_KINDS}. */
export async function load() {
  const core = await createKinetraCore();
  class BoundWorld extends World {
    constructor(options) {
      super(core, options);
    }
  }
  return { World: BoundWorld, Shapes, DestroyedError, JOINT_KINDS: [...JOINT_KINDS, "gear"] };
}
