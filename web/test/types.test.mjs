// The declaration file matches the module: every class and member it declares exists, and every
// public member of the module's classes is declared.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import * as pkg from "../index.mjs";

const dts = readFileSync(new URL("../index.d.ts", import.meta.url), "utf8");

function declaredClasses() {
  const classes = {};
  for (const m of dts.matchAll(/export declare class (\w+)[^{]*\{([\s\S]*?)\n\}/g)) {
    const members = new Set();
    for (const line of m[2].split("\n")) {
      const name = line.match(/^  (?:readonly )?(\w+)[(:?]/); // members sit two spaces in
      if (name && name[1] !== "constructor") members.add(name[1]);
    }
    classes[m[1]] = members;
  }
  return classes;
}

function ownMembers(cls) {
  const names = new Set();
  for (const name of Object.getOwnPropertyNames(cls.prototype)) {
    if (name !== "constructor" && !name.startsWith("_")) names.add(name);
  }
  return names;
}

test("the declared classes are the module's classes, member for member", () => {
  const classes = declaredClasses();
  assert.deepEqual(Object.keys(classes).sort(),
                   ["Body", "Contact", "DestroyedError", "Fixture", "Joint", "World"]);
  // Fields set in constructors are declared too; the module's own members must all be declared.
  const fields = { Body: ["world", "id"], Fixture: ["world", "id"], Joint: ["world", "id", "kind"],
                   World: ["disposed"], Contact: [], DestroyedError: [] };
  for (const [name, declared] of Object.entries(classes)) {
    const actual = ownMembers(pkg[name]);
    for (const f of fields[name]) actual.add(f);
    assert.deepEqual([...declared].sort(), [...actual].sort(), name);
  }
});

test("the declared functions and constants exist", () => {
  assert.equal(typeof pkg.load, "function");
  assert.match(dts, /export declare function load\(\): Promise<Kinetra>;/);
  const shapes = [...dts.match(/Shapes: \{([\s\S]*?)\};/)[1].matchAll(/^\s+(\w+)\(/gm)].map((m) => m[1]);
  assert.deepEqual(shapes.sort(), Object.keys(pkg.Shapes).sort());
});
