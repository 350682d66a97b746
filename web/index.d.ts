// Type declarations of the Kinetra JavaScript package (index.mjs). Kept by hand; the package's
// tests check that every class and member declared here exists in the module, and the reverse.

export type Vec2 = [number, number];

export interface Shape {
  kind: "circle" | "polygon" | "edge" | "chain";
}

export declare const Shapes: {
  circle(radius: number, center?: Vec2): Shape;
  polygon(vertices: Vec2[]): Shape;
  box(halfWidth: number, halfHeight: number, center?: Vec2, angle?: number): Shape;
  edge(v1: Vec2, v2: Vec2): Shape;
  chain(vertices: Vec2[], loop?: boolean): Shape;
};

export declare class DestroyedError extends Error {
  constructor(what: string);
}

export interface BodyDef {
  type?: "static" | "kinematic" | "dynamic";
  position?: Vec2;
  angle?: number;
  linearVelocity?: Vec2;
  angularVelocity?: number;
  linearDamping?: number;
  angularDamping?: number;
  allowSleep?: boolean;
  awake?: boolean;
  fixedRotation?: boolean;
  bullet?: boolean;
  gravityScale?: number;
}

export interface FixtureDef {
  density?: number;
  friction?: number;
  restitution?: number;
  isSensor?: boolean;
  categoryBits?: number;
  maskBits?: number;
  groupIndex?: number;
}

export type JointKind =
  | "revolute" | "prismatic" | "distance" | "rope" | "pulley" | "mouse" | "wheel" | "weld"
  | "friction" | "gear";

export declare class Body {
  readonly world: World;
  readonly id: number;
  readonly alive: boolean;
  readonly position: Vec2;
  readonly angle: number;
  readonly linearVelocity: Vec2;
  readonly angularVelocity: number;
  readonly mass: number;
  readonly inertia: number;
  awake: boolean;
  setTransform(position: Vec2, angle: number): void;
  setVelocity(linear: Vec2, angular?: number): void;
  applyForce(force: Vec2, point?: Vec2 | null): void;
  applyLinearImpulse(impulse: Vec2, point?: Vec2 | null): void;
  createFixture(shape: Shape, def?: FixtureDef): Fixture;
  destroy(): void;
}

export declare class Fixture {
  readonly world: World;
  readonly id: number;
  readonly alive: boolean;
  readonly body: Body;
  setMaterial(material?: { friction?: number; restitution?: number; isSensor?: boolean }): void;
  destroy(): void;
}

export declare class Joint {
  readonly world: World;
  readonly id: number;
  readonly kind: JointKind | "";
  readonly alive: boolean;
  readonly anchorA: Vec2;
  readonly anchorB: Vec2;
  readonly coordinate: number;
  readonly speed: number;
  motorSpeed: number;
  target: Vec2;
  destroy(): void;
}

export declare class Contact {
  readonly fixtureA: Fixture;
  readonly fixtureB: Fixture;
  readonly touching: boolean;
  readonly pointCount: number;
  readonly normal: Vec2;
  enabled: boolean;
}

export interface ContactListener {
  beginContact?(contact: Contact): void;
  endContact?(contact: Contact): void;
  preSolve?(contact: Contact): void;
  postSolve?(contact: Contact, normalImpulses: [number, number]): void;
  jointDestroyed?(joint: Joint): void;
  fixtureDestroyed?(fixture: Fixture): void;
}

export interface RayHit {
  fixture: Fixture;
  point: Vec2;
  normal: Vec2;
  fraction: number;
}

export declare class World {
  constructor(options?: { gravity?: Vec2 });
  readonly disposed: boolean;
  readonly bodyCount: number;
  readonly jointCount: number;
  readonly contactCount: number;
  readonly bodies: Body[];
  gravity: Vec2;
  createBody(def?: BodyDef): Body;
  createJoint(kind: JointKind, a: Body | Joint, b: Body | Joint, def?: Record<string, unknown>): Joint;
  step(dt?: number, velocityIterations?: number, positionIterations?: number): void;
  setSettings(settings?: { allowSleeping?: boolean; warmStarting?: boolean; continuous?: boolean;
                           subStepping?: boolean }): void;
  setContactListener(listener: ContactListener | null): void;
  queryAABB(lower: Vec2, upper: Vec2): Fixture[];
  rayCast(p1: Vec2, p2: Vec2): RayHit | null;
  getPoses(): Float32Array;
  getVelocities(): Float32Array;
  setPoses(values: Float32Array | number[]): void;
  dispose(): void;
}

export interface Kinetra {
  World: typeof World;
  Shapes: typeof Shapes;
  DestroyedError: typeof DestroyedError;
  JOINT_KINDS: JointKind[];
}

export declare function load(): Promise<Kinetra>;
