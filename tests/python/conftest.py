"""Shared fixtures of the Python tests: a world with ground, and the C++ reference program."""
import os
import subprocess

import pytest

import kinetra


@pytest.fixture
def world():
    """A world with gravity (0, -10) and a static ground box whose top is at y = 0."""
    w = kinetra.World(gravity=(0, -10))
    ground = w.create_body()
    ground.create_fixture(kinetra.Polygon.box(50, 10, center=(0, -10)))
    return w


@pytest.fixture(scope="session")
def reference_output():
    """Lines printed by the C++ reference scene (its path comes from ctest's environment)."""
    program = os.environ.get("KINETRA_REFERENCE_SCENE")
    if not program:
        pytest.skip("KINETRA_REFERENCE_SCENE is not set (run through ctest)")
    return subprocess.run([program], check=True, capture_output=True, text=True).stdout.split("\n")
