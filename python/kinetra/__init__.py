"""Kinetra: a two-dimensional rigid-body physics engine.

Build a world, give it bodies with fixtures, connect them with joints and step it::

    import kinetra
    world = kinetra.World(gravity=(0, -10))
    ground = world.create_body()
    ground.create_fixture(kinetra.Polygon.box(50, 10), density=0)
    box = world.create_body(type="dynamic", position=(0, 4))
    box.create_fixture(kinetra.Polygon.box(1, 1), density=1)
    for _ in range(60):
        world.step(1 / 60)
    print(box.position)

Units are metres, kilograms, seconds and radians. Bodies, fixtures, joints and contacts are
handles: once destroyed, any use raises DestroyedError.
"""
from ._kinetra import *  # noqa: F401,F403
from ._kinetra import DestroyedError, World, VERSION  # noqa: F401
from . import draw  # noqa: F401

__version__ = ".".join(str(v) for v in VERSION)
