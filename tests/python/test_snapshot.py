"""Snapshots and threads through the bindings: a saved world continues with the same bits, a
rolled-back one keeps its handles, user data follows its documented rule, and stepping on threads
gives the serial bits."""
import pickle

import numpy as np
import pytest

import kinetra


def build_pile(grid=0):
    """Boxes and circles falling on a ground, a pendulum chain, user data on some objects; grid
    adds grid x grid more boxes, enough for the step's loops to be split over threads."""
    w = kinetra.World(gravity=(0, -10))
    ground = w.create_body(user_data=7)
    ground.create_fixture(kinetra.Polygon.box(30, 1, center=(0, -1)), user_data=0)
    for i in range(12):
        b = w.create_body(type="dynamic", position=(0.3 * (i % 3), 0.6 + 1.1 * i), angle=0.1 * i,
                          user_data=i * 1000 if i % 2 else None)
        shape = kinetra.Polygon.box(0.5, 0.5) if i % 2 else kinetra.Circle(0.45)
        b.create_fixture(shape, density=1 + i % 3, friction=0.5)
    previous = ground
    for i in range(5):
        link = w.create_body(type="dynamic", position=(6 + 0.8 * i, 6))
        link.create_fixture(kinetra.Polygon.box(0.4, 0.1), density=1)
        w.create_revolute_joint(previous, link, anchor=(5.6 + 0.8 * i, 6), user_data=2**64 - 2)
        previous = link
    for i in range(grid * grid):
        b = w.create_body(type="dynamic", position=(-25 + 1.05 * (i % grid), 1 + 1.05 * (i // grid)))
        b.create_fixture(kinetra.Polygon.box(0.5, 0.5), density=1)
    return w


def state(w):
    """Every body's state, as the bits of its floats."""
    return np.column_stack([w.get_positions(), w.get_angles(), w.get_linear_velocities(),
                            w.get_angular_velocities()]).view(np.uint32).copy()


def run(w, steps):
    for _ in range(steps):
        w.step(1 / 60, 8, 3)


def test_loaded_world_continues_with_the_same_bits():
    w = build_pile()
    run(w, 50)
    loaded = kinetra.World.load(w.save())
    assert loaded.body_count == w.body_count and loaded.joint_count == w.joint_count
    assert np.array_equal(state(loaded), state(w))
    run(w, 120)
    run(loaded, 120)
    assert np.array_equal(state(loaded), state(w))
    # The pile has moved since the save: the comparison is not of a world at rest.
    assert not np.array_equal(state(w), state(build_pile()))


def test_pickle_round_trip_gives_the_same_bits():
    w = build_pile()
    run(w, 30)
    copy = pickle.loads(pickle.dumps(w))
    assert isinstance(copy, kinetra.World)
    run(w, 90)
    run(copy, 90)
    assert np.array_equal(state(copy), state(w))


def test_rollback_replays_the_same_bits_and_keeps_handles():
    w = build_pile()
    run(w, 20)
    snapshot = w.save()
    bodies = w.bodies
    run(w, 60)
    after = state(w)
    w.step()
    contacts = w.contacts
    assert contacts
    w.rollback(snapshot)
    with pytest.raises(kinetra.DestroyedError):
        contacts[0].touching
    run(w, 60)
    assert np.array_equal(state(w), after)
    assert [b.position for b in bodies] == [b.position for b in w.bodies]


def test_user_data_integers_round_trip_and_none_stays_none():
    w = build_pile()
    loaded = kinetra.World.load(w.save())
    assert [b.user_data for b in loaded.bodies] == [b.user_data for b in w.bodies]
    assert loaded.bodies[0].user_data == 7
    assert loaded.bodies[2].user_data == 1000 and loaded.bodies[1].user_data is None
    assert loaded.bodies[0].fixtures[0].user_data == 0
    assert {j.user_data for j in loaded.joints} == {2**64 - 2}
    # Rollback puts the saved user data back.
    snapshot = w.save()
    w.bodies[3].user_data = 99
    w.rollback(snapshot)
    assert w.bodies[3].user_data is None


@pytest.mark.parametrize("value", ["text", 1.5, True, -1, 2**64 - 1, [1]])
def test_user_data_that_a_snapshot_cannot_hold_raises_type_error(value):
    w = build_pile()
    w.bodies[4].user_data = value
    with pytest.raises(TypeError):
        w.save()


@pytest.mark.parametrize("damage", ["truncated", "flipped", "empty", "version"])
def test_refused_snapshots_raise_value_error_and_leave_the_world(damage):
    w = build_pile()
    run(w, 10)
    data = bytearray(w.save())
    if damage == "truncated":
        data = data[: len(data) // 2]
    elif damage == "flipped":
        data[len(data) // 2] ^= 0x40
    elif damage == "empty":
        data = bytearray()
    else:
        data[4] += 1
    before = state(w)
    with pytest.raises(ValueError) as load_error:
        kinetra.World.load(bytes(data))
    assert str(load_error.value)
    with pytest.raises(ValueError):
        w.rollback(bytes(data))
    assert np.array_equal(state(w), before)


def test_rollback_into_a_world_of_another_structure_is_refused():
    w = build_pile()
    other = build_pile()
    other.create_body(type="dynamic")
    with pytest.raises(ValueError) as error:
        other.rollback(w.save())
    assert str(error.value)


def test_saving_or_rolling_back_inside_a_callback_is_refused():
    w = build_pile()
    snapshot = w.save()
    errors = []

    class Listener:
        def begin_contact(self, contact):
            for call in (w.save, lambda: w.rollback(snapshot)):
                try:
                    call()
                except RuntimeError as error:
                    errors.append(error)

    w.set_contact_listener(Listener())
    run(w, 60)
    assert errors and all("stepping" in str(e) for e in errors)


@pytest.mark.skipif(not hasattr(kinetra.World, "set_threads"), reason="built without tasks")
def test_four_threads_give_the_serial_bits():
    serial = build_pile(grid=24)
    threaded = build_pile(grid=24)
    threaded.set_threads(4)
    run(serial, 120)
    run(threaded, 120)
    assert np.array_equal(state(threaded), state(serial))
    threaded.set_threads(0)
    run(serial, 10)
    run(threaded, 10)
    assert np.array_equal(state(threaded), state(serial))
    with pytest.raises(ValueError):
        threaded.set_threads(-1)
