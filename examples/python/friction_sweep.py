"""A parameter sweep across processes: how far a box slides on a 30-degree slope for a range of
friction coefficients, one world per task in a multiprocessing pool. Above tan(30 deg) = 0.577 it
stays put."""
import math
import multiprocessing

import kinetra


def slide(friction):
    """Distance (m) a box slides down the slope in two seconds."""
    world = kinetra.World(gravity=(0, -10))
    angle = math.radians(30)
    slope = world.create_body(angle=-angle)
    slope.create_fixture(kinetra.Polygon.box(20, 0.5), friction=friction)
    # Resting on the slope's surface: 0.5 (slope half-thickness) + 0.25 (box) along the normal.
    normal = (math.sin(angle), math.cos(angle))
    start = (0.75 * normal[0], 0.75 * normal[1])
    box = world.create_body(type="dynamic", position=start, angle=-angle)
    box.create_fixture(kinetra.Polygon.box(0.25, 0.25), density=1, friction=friction)
    for _ in range(120):
        world.step(1 / 60)
    x, y = box.position
    return friction, math.hypot(x - start[0], y - start[1])


def main():
    frictions = [0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]
    with multiprocessing.Pool(2) as pool:
        results = pool.map(slide, frictions)
    for friction, distance in results:
        # Sliding with mixed friction mu accelerates at g (sin a - mu cos a).
        expected = max(0.0, 10 * (math.sin(math.radians(30)) - friction * math.cos(math.radians(30))))
        print(f"friction {friction:.1f}: slid {distance:5.2f} m (formula {0.5 * expected * 4:5.2f} m)")


if __name__ == "__main__":
    main()
