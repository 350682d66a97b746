"""What the bindings refuse, and what they never let happen: bad arguments, callbacks that raise
or change the world, use of destroyed objects, reference cycles."""
import gc
import math
import weakref

import numpy as np
import pytest

import kinetra


def body(world, **kwargs):
    b = world.create_body(type="dynamic", **kwargs)
    b.create_fixture(kinetra.Polygon.box(0.5, 0.5), density=1)
    return b


BAD_CALLS = [
    (ValueError, lambda w: w.create_body(type="floating")),
    (ValueError, lambda w: w.create_body(position=(math.nan, 0))),
    (ValueError, lambda w: w.create_body(linear_damping=-1)),
    (TypeError, lambda w: w.create_body(position="here")),
    (TypeError, lambda w: w.create_body(position=(1, 2, 3))),
    (ValueError, lambda w: w.step(-1)),
    (ValueError, lambda w: w.step(math.inf)),
    (ValueError, lambda w: w.step(1 / 60, -3)),
    (ValueError, lambda w: kinetra.Circle(0)),
    (ValueError, lambda w: kinetra.Circle(-1)),
    (ValueError, lambda w: kinetra.Polygon([(0, 0), (1, 1)])),
    (ValueError, lambda w: kinetra.Polygon([(0, 0), (1, 1), (2, 2)])),  # collinear
    (ValueError, lambda w: kinetra.Polygon([(0, 0)] * 3)),  # coincident
    (ValueError, lambda w: kinetra.Polygon([(math.cos(a), math.sin(a)) for a in range(9)])),
    (ValueError, lambda w: kinetra.Polygon.box(0, 1)),
    (ValueError, lambda w: kinetra.Edge((0, 0), (0, 0))),
    (ValueError, lambda w: kinetra.Chain([(0, 0)])),
    (ValueError, lambda w: kinetra.Chain([(0, 0), (1, 0), (1, 0), (2, 0)])),  # repeated point
    (ValueError, lambda w: kinetra.Chain([(0, 0), (1, 0)], loop=True)),
    (ValueError, lambda w: w.create_body().create_fixture(kinetra.Circle(1), density=-1)),
    (ValueError, lambda w: w.create_body().create_fixture(kinetra.Circle(1), mask_bits=1 << 20)),
    (TypeError, lambda w: w.create_body().create_fixture("a circle")),
    (ValueError, lambda w: (lambda b: w.create_revolute_joint(b, b, anchor=(0, 0)))(body(w))),
    (ValueError, lambda w: w.create_revolute_joint(body(w), body(kinetra.World()), anchor=(0, 0))),
    (TypeError, lambda w: w.create_weld_joint(body(w), body(w), anchr=(0, 0))),
    (ValueError, lambda w: w.create_gear_joint(
        w.create_distance_joint(body(w), body(w), anchor_a=(0, 0), anchor_b=(0, 1)),
        w.create_distance_joint(body(w), body(w), anchor_a=(0, 0), anchor_b=(0, 1)))),
    (ValueError, lambda w: w.query_aabb((1, 1), (0, 0), lambda f: True)),
    (ValueError, lambda w: w.set_positions(np.zeros((3, 2)))),  # no bodies yet
    (IndexError, lambda w: (body(w), w.get_positions(indices=[5]))),
    (ValueError, lambda w: (body(w), w.set_angles(np.array([math.nan])))),
]


@pytest.mark.parametrize("error,call", BAD_CALLS)
def test_bad_arguments_raise_clear_errors(error, call):
    w = kinetra.World()
    with pytest.raises(error):
        call(w)
    w.step(1 / 60)  # the world is still usable


def test_an_exception_in_a_callback_reaches_step_and_the_world_goes_on(world):
    class Failing:
        calls = 0

        def begin_contact(self, contact):
            Failing.calls += 1
            raise KeyError("from the listener")

    world.set_contact_listener(Failing())
    b = body(world, position=(0, 0.6))
    with pytest.raises(KeyError, match="from the listener"):
        for _ in range(10):
            world.step(1 / 60)
    assert Failing.calls == 1
    world.set_contact_listener(None)
    for _ in range(30):
        world.step(1 / 60)
    assert b.position[1] == pytest.approx(0.5, abs=0.02)


def test_exceptions_in_queries_and_filters_propagate(world):
    body(world, position=(0, 0.5))

    def bad(*args):
        raise RuntimeError("query")

    with pytest.raises(RuntimeError, match="query"):
        world.query_aabb((-1, -1), (1, 1), bad)
    with pytest.raises(RuntimeError, match="query"):
        world.ray_cast((-5, 0.5), (5, 0.5), bad)

    class Filter:
        def should_collide(self, a, b):
            raise ValueError("filter")

    world.set_contact_filter(Filter())
    body(world, position=(3, 0.5))
    with pytest.raises(ValueError, match="filter"):
        world.step(1 / 60)


def test_the_world_is_locked_inside_callbacks(world):
    seen = []

    class Spawner:
        def begin_contact(self, contact):
            for attempt in (lambda: world.create_body(),
                            lambda: world.destroy_body(contact.fixture_a.body),
                            lambda: contact.fixture_b.body.__setattr__("active", False),
                            lambda: contact.fixture_b.body.create_fixture(kinetra.Circle(1))):
                try:
                    attempt()
                except RuntimeError as error:
                    seen.append(str(error))

    world.set_contact_listener(Spawner())
    body(world, position=(0, 0.6))
    for _ in range(10):
        world.step(1 / 60)
    assert len(seen) == 4 and all("stepping" in s for s in seen)
    assert world.body_count == 2


def test_one_way_platform_through_pre_solve(world):
    platform = world.create_body(position=(0, 3))
    top = platform.create_fixture(kinetra.Polygon.box(3, 0.25))

    class OneWay:
        def pre_solve(self, contact, old_manifold):
            other = contact.fixture_b if contact.fixture_a == top else contact.fixture_a
            if contact.fixture_a != top and contact.fixture_b != top:
                return
            b = other.body
            if b.position[1] - 0.25 < 3.25 - 0.05 or b.linear_velocity[1] > 0:
                contact.enabled = False

    world.set_contact_listener(OneWay())
    ball = world.create_body(type="dynamic", position=(0, 1), linear_velocity=(0, 10))
    ball.create_fixture(kinetra.Circle(0.25), density=1)
    for _ in range(180):
        world.step(1 / 60)
    assert ball.position[1] == pytest.approx(3.5, abs=0.03)


def test_use_after_destroy_raises_and_never_crashes(world):
    b = body(world, position=(0, 0.5))
    f = b.fixtures[0]
    j = world.create_revolute_joint(body(world, position=(0, 3)), b, anchor=(0, 2))
    goodbyes = []

    class Listener:
        def say_goodbye(self, obj):
            goodbyes.append(type(obj).__name__)

    world.set_destruction_listener(Listener())
    for _ in range(5):
        world.step(1 / 60)
    kept = world.contacts
    assert kept and kept[0].touching
    b.destroy()
    assert goodbyes == ["RevoluteJoint", "Fixture"]
    for use in (lambda: b.position, lambda: b.create_fixture(kinetra.Circle(1)),
                lambda: f.friction, lambda: j.joint_angle, lambda: kept[0].touching,
                lambda: world.destroy_body(b), lambda: b.user_data):
        with pytest.raises(kinetra.DestroyedError):
            use()
    assert not (b.alive or f.alive or j.alive)
    # A new body may reuse the freed block; the old handle still refers to the destroyed one.
    fresh = body(world, position=(5, 5))
    with pytest.raises(kinetra.DestroyedError):
        b.position
    assert fresh.alive and fresh != b


def test_a_contact_handle_expires_with_its_callback(world):
    kept = []

    class Keep:
        def begin_contact(self, contact):
            kept.append(contact)
            assert contact.touching

    world.set_contact_listener(Keep())
    body(world, position=(0, 0.51))
    for _ in range(5):
        world.step(1 / 60)
    assert kept
    with pytest.raises(kinetra.DestroyedError, match="valid only inside"):
        kept[0].fixture_a


def test_worlds_in_reference_cycles_are_collected():
    refs = []
    for _ in range(3):
        w = kinetra.World()
        b = body(w)
        b.user_data = (w, b)  # world -> user data -> body handle -> world

        class Listener:
            def __init__(self, world):
                self.world = world

        w.set_contact_listener(Listener(w))
        w.step(1 / 60)
        refs.append(weakref.ref(w))
        del w, b
    gc.collect()
    assert all(r() is None for r in refs)


def test_handles_keep_their_world_alive():
    w = kinetra.World()
    b = body(w, position=(0, 10))
    del w
    gc.collect()
    b.world.step(1 / 60)
    assert b.position[1] < 10
