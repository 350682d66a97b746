"""Batch access: the state of many bodies read and written through NumPy arrays in one call."""
import numpy as np
import pytest

import kinetra


def grid(world, n):
    for i in range(n):
        b = world.create_body(type="dynamic", position=(i % 100, i // 100), angle=0.01 * i)
        b.create_fixture(kinetra.Circle(0.25), density=1)


def test_arrays_follow_creation_order_and_round_trip():
    w = kinetra.World(gravity=(0, 0))
    grid(w, 250)
    positions = w.get_positions()
    assert positions.shape == (250, 2) and positions.dtype == np.float32
    assert positions[123].tolist() == [23, 1]
    assert w.get_angles()[7] == np.float32(0.07)
    rng = np.random.default_rng(7)
    for name, shape in (("positions", (250, 2)), ("angles", (250,)),
                        ("linear_velocities", (250, 2)), ("angular_velocities", (250,))):
        values = rng.uniform(-5, 5, shape).astype(np.float32)
        getattr(w, "set_" + name)(values)
        assert np.array_equal(getattr(w, "get_" + name)(), values)
    assert [tuple(b.linear_velocity) for b in w.bodies[:3]] == [
        tuple(map(float, v)) for v in w.get_linear_velocities()[:3]]


def test_a_selection_reads_and_writes_only_its_rows():
    w = kinetra.World(gravity=(0, 0))
    grid(w, 20)
    before = w.get_positions()
    rows = np.array([3, 17, 5])
    w.set_positions(np.array([[1, 1], [2, 2], [3, 3]], dtype=np.float32), indices=rows)
    after = w.get_positions()
    assert after[rows].tolist() == [[1, 1], [2, 2], [3, 3]]
    untouched = np.setdiff1d(np.arange(20), rows)
    assert np.array_equal(after[untouched], before[untouched])
    assert w.get_positions(indices=[17]).tolist() == [[2, 2]]
    assert w.body_index(w.bodies[17]) == 17


def test_written_positions_move_the_bodies_in_the_broad_phase():
    w = kinetra.World(gravity=(0, 0))
    grid(w, 3)
    w.set_positions(np.array([[50, 50], [0, 0], [1, 0]], dtype=np.float32))
    hits = []
    w.ray_cast((49, 50), (51, 50), lambda f, p, n, t: hits.append(w.body_index(f.body)) or 1)
    assert hits == [0]


def test_destroying_a_body_removes_its_row():
    w = kinetra.World(gravity=(0, 0))
    grid(w, 4)
    w.bodies[1].destroy()
    assert w.get_positions().tolist() == [[0, 0], [2, 0], [3, 0]]


def test_batch_writes_are_refused_inside_a_step():
    w = kinetra.World(gravity=(0, -10))
    w.create_body().create_fixture(kinetra.Edge((-5, 0), (5, 0)))
    grid(w, 1)
    w.set_positions(np.array([[0, 0], [0, 0.3]], dtype=np.float32))
    errors = []

    class Writer:
        def begin_contact(self, contact):
            try:
                w.set_positions(np.zeros((2, 2), dtype=np.float32))
            except RuntimeError as error:
                errors.append(error)

    w.set_contact_listener(Writer())
    for _ in range(10):
        w.step(1 / 60)
    assert len(errors) == 1
