"""The bindings against the engine: the same scene gives the same bits, physics through Python
matches closed forms, queries and joints work."""
import math

import numpy as np
import pytest

import kinetra


def build_reference_scene():
    """The scene of ReferenceScene.cpp, through the bindings, with its float arithmetic."""
    f = np.float32
    w = kinetra.World(gravity=(0, -10))
    ground = w.create_body()
    ground.create_fixture(kinetra.Edge((-20, 0), (20, 0)))
    for i in map(f, range(5)):
        b = w.create_body(type="dynamic", position=(f(0.1) * i, f(0.5) + f(1.05) * i))
        b.create_fixture(kinetra.Polygon.box(0.5, 0.5), density=1, friction=0.6)
    for i in map(f, range(4)):
        b = w.create_body(type="dynamic", position=(f(3.0) + f(0.7) * i, f(2.0) + f(0.5) * i))
        b.create_fixture(kinetra.Circle(0.3), density=2, restitution=0.3)
    previous = ground
    for i in map(f, range(6)):
        x = f(-5.0) + f(0.8) * i
        b = w.create_body(type="dynamic", position=(x + f(0.4), 8))
        b.create_fixture(kinetra.Polygon.box(0.4, 0.1), density=1)
        w.create_revolute_joint(previous, b, anchor=(x, 8))
        previous = b
    return w


def test_same_scene_gives_the_same_bits_as_cpp(reference_output):
    w = build_reference_scene()
    for _ in range(240):
        w.step(np.float32(1) / np.float32(60), 8, 3)
    state = np.column_stack([w.get_positions(), w.get_angles(), w.get_linear_velocities(),
                             w.get_angular_velocities()])
    expected = [[float.fromhex(v) for v in line.split()] for line in reference_output if line]
    assert len(expected) == len(state) == 16
    for row, want in zip(state, expected):
        assert [float(v) for v in row] == want


def test_free_fall_matches_the_integrator():
    # Symplectic Euler: after n steps, v = -g n dt and y = y0 - g dt^2 n (n + 1) / 2.
    w = kinetra.World(gravity=(0, -10))
    b = w.create_body(type="dynamic", position=(0, 100))
    b.create_fixture(kinetra.Circle(0.5), density=1)
    n, dt = 30, 1 / 60
    for _ in range(n):
        w.step(dt)
    assert b.linear_velocity[1] == pytest.approx(-10 * n * dt, rel=1e-5)
    assert b.position[1] == pytest.approx(100 - 10 * dt * dt * n * (n + 1) / 2, rel=1e-5)


def test_resting_box_carries_its_weight(world):
    box = world.create_body(type="dynamic", position=(0, 0.5))
    box.create_fixture(kinetra.Polygon.box(0.5, 0.5), density=2)
    for _ in range(120):
        world.step(1 / 60)
    contacts = world.contact_arrays()
    # The normal impulses of one step add up to the weight times the time step.
    assert contacts["normal_impulses"].sum() * 60 == pytest.approx(box.mass * 10, rel=1e-3)
    assert np.allclose(contacts["normals"], [0, 1], atol=1e-4)
    assert set(contacts["body_b"]) | set(contacts["body_a"]) == {0, 1}


def test_both_constraint_orders_hold_a_column_deeper_than_the_colours():
    tops = {}
    for order in ("colour", "island"):
        w = kinetra.World(gravity=(0, -10))
        assert w.constraint_order == "colour"
        w.constraint_order = order
        assert w.constraint_order == order
        ground = w.create_body()
        ground.create_fixture(kinetra.Edge((-5, 0), (5, 0)))
        boxes = []
        for i in range(40):
            b = w.create_body(type="dynamic", position=(0, 0.5 + 1.0 * i))
            b.create_fixture(kinetra.Polygon.box(0.5, 0.5), density=1, friction=0.6)
            boxes.append(b)
        for _ in range(180):
            w.step(1 / 60, 8, 3)
        tops[order] = boxes[-1].position
        assert abs(tops[order][0]) < 0.01
        assert 39.0 < tops[order][1] < 40.5
    # 40 contacts stacked are deeper than the 32 colours: the orders visit them differently.
    assert tuple(tops["colour"]) != tuple(tops["island"])
    with pytest.raises(ValueError):
        kinetra.World().constraint_order = "random"


def test_pendulum_period_matches_the_formula():
    w = kinetra.World(gravity=(0, -10))
    pivot = w.create_body(position=(0, 10))
    start, length = math.radians(5), 2.0
    bob = w.create_body(type="dynamic",
                        position=(length * math.sin(start), 10 - length * math.cos(start)))
    bob.create_fixture(kinetra.Circle(0.02), density=1)
    w.create_revolute_joint(pivot, bob, anchor=(0, 10))
    dt, crossings, previous = 1 / 600, [], bob.position[0]
    for i in range(1, 600 * 8):
        w.step(dt)
        x = bob.position[0]
        if (previous > 0) != (x > 0):
            crossings.append(i * dt)
        previous = x
    period = crossings[2] - crossings[0]
    assert period == pytest.approx(2 * math.pi * math.sqrt(length / 10), rel=5e-3)


def test_every_joint_kind_is_created_and_stepped(world):
    def dyn(x, y):
        b = world.create_body(type="dynamic", position=(x, y))
        b.create_fixture(kinetra.Polygon.box(0.25, 0.25), density=1)
        return b

    ground = world.bodies[0]
    revolute = world.create_revolute_joint(ground, dyn(0, 5), anchor=(0, 5), enable_motor=True,
                                           motor_speed=2.0, max_motor_torque=1000)
    prismatic = world.create_prismatic_joint(ground, dyn(2, 5), anchor=(2, 5), axis=(0, 1),
                                             enable_limit=True, lower_translation=-1,
                                             upper_translation=0)
    joints = [
        revolute, prismatic,
        world.create_distance_joint(ground, dyn(4, 5), anchor_a=(4, 7), anchor_b=(4, 5)),
        world.create_rope_joint(ground, dyn(6, 5), local_anchor_a=(6, 7), local_anchor_b=(0, 0),
                                max_length=2),
        world.create_pulley_joint(dyn(8, 5), dyn(10, 5), ground_a=(8, 8), ground_b=(10, 8),
                                  anchor_a=(8, 5), anchor_b=(10, 5), ratio=1),
        world.create_mouse_joint(ground, dyn(12, 5), target=(12, 5), max_force=100),
        world.create_wheel_joint(dyn(14, 5), dyn(14, 4), anchor=(14, 4), axis=(0, 1)),
        world.create_weld_joint(dyn(16, 5), dyn(16.5, 5), anchor=(16.25, 5)),
        world.create_friction_joint(ground, dyn(18, 5), anchor=(18, 5), max_force=1),
        world.create_gear_joint(revolute, prismatic, ratio=1),
    ]
    kinds = [j.type for j in joints]
    assert kinds == ["revolute", "prismatic", "distance", "rope", "pulley", "mouse", "wheel",
                     "weld", "friction", "gear"]
    for _ in range(60):
        world.step(1 / 60)
    assert revolute.joint_speed == pytest.approx(2.0, rel=1e-2)
    assert -1 - 0.01 <= prismatic.joint_translation <= 0.01
    assert np.all(np.isfinite(world.get_positions()))
    assert type(world.joints[0]).__name__.endswith("Joint")


def test_ray_cast_and_area_query(world):
    for i in range(5):
        world.create_body(position=(2 * i, 2), user_data=i).create_fixture(
            kinetra.Polygon.box(0.5, 0.5))
    hits = []
    world.ray_cast((-5, 2.25), (20, 2.25),
                   lambda f, p, n, t: hits.append((f.body.user_data, p, n)) or t)
    tag, point, normal = hits[-1]  # clipping makes the last report the closest
    assert tag == 0 and point == pytest.approx((-0.5, 2.25)) and normal == pytest.approx((-1, 0))
    found = []
    world.query_aabb((3, 1.5), (7, 2.5), lambda f: found.append(f.body.user_data))
    assert sorted(found) == [2, 3]
    # A callback returning False ends the query at the first fixture.
    first = []
    world.query_aabb((-10, 1), (10, 3), lambda f: first.append(f) is not None)
    assert len(first) == 1


def test_shapes_describe_themselves():
    poly = kinetra.Polygon([(0, 0), (2, 0), (2, 1), (1, 2), (1, 0.5)])
    assert poly.kind == "polygon" and len(poly.vertices) == 4  # (1, 0.5) lies inside the hull
    mass, center, inertia = kinetra.Polygon.box(1, 0.5).compute_mass(2.0)
    assert mass == pytest.approx(4.0) and center == pytest.approx((0, 0))
    assert inertia == pytest.approx(4.0 * (4 + 1) / 12, rel=1e-5)
    chain = kinetra.Chain([(0, 0), (1, 0), (2, 1)], loop=True)
    assert chain.loop and len(chain.vertices) == 3
    w = kinetra.World()
    f = w.create_body().create_fixture(chain)
    assert f.shape.kind == "chain" and f.shape.loop and len(f.shape.vertices) == 3


def test_draw_collects_what_the_world_draws(world):
    world.create_body(type="dynamic", position=(0, 3)).create_fixture(kinetra.Circle(0.5), density=1)
    data = kinetra.draw.collect(world)
    assert len(data["polygons"]) == 1 and data["polygons"][0].shape == (4, 2)
    assert data["circles"].shape == (1, 5) and data["circles"][0][:3] == pytest.approx((0, 3, 0.5))

    class Count:
        polygons = circles = 0

        def polygon(self, vertices, color, solid):
            Count.polygons += 1

        def circle(self, center, radius, axis, color, solid):
            Count.circles += 1

    kinetra.draw.render(world, Count())
    assert (Count.polygons, Count.circles) == (1, 1)
