"""What a world draws, for any renderer.

``collect(world)`` returns the debug-draw primitives as NumPy arrays; ``render(world, drawer)``
calls a drawer's methods for each primitive, in the order the world draws them by kind.
"""
from ._kinetra import DRAW_AABBS, DRAW_CENTERS_OF_MASS, DRAW_JOINTS, DRAW_SHAPES

__all__ = ["collect", "render", "DRAW_SHAPES", "DRAW_JOINTS", "DRAW_AABBS",
           "DRAW_CENTERS_OF_MASS"]


def collect(world, flags=DRAW_SHAPES | DRAW_JOINTS):
    """The primitives as a dict of arrays.

    - ``polygons``: a list of (k, 2) vertex arrays, with ``polygon_colors`` (n, 3) RGB and
      ``polygon_solid`` (n,);
    - ``circles``: (n, 5) rows of centre x, y, radius and axis x, y, with ``circle_colors`` and
      ``circle_solid``;
    - ``segments``: (n, 4) rows of x1, y1, x2, y2, with ``segment_colors``;
    - ``transforms``: (n, 4) rows of x, y, sin, cos.
    """
    return world.debug_draw(flags)


def render(world, drawer, flags=DRAW_SHAPES | DRAW_JOINTS):
    """Calls ``drawer.polygon(vertices, color, solid)``, ``drawer.circle(center, radius, axis,
    color, solid)``, ``drawer.segment(p1, p2, color)`` and ``drawer.transform(position, angle_sin,
    angle_cos)`` for what the world draws; a drawer may leave out any of them."""
    data = collect(world, flags)
    polygon = getattr(drawer, "polygon", None)
    if polygon:
        for vertices, color, solid in zip(data["polygons"], data["polygon_colors"],
                                          data["polygon_solid"]):
            polygon(vertices, tuple(color), bool(solid))
    circle = getattr(drawer, "circle", None)
    if circle:
        for row, color, solid in zip(data["circles"], data["circle_colors"], data["circle_solid"]):
            circle((row[0], row[1]), row[2], (row[3], row[4]), tuple(color), bool(solid))
    segment = getattr(drawer, "segment", None)
    if segment:
        for row, color in zip(data["segments"], data["segment_colors"]):
            segment((row[0], row[1]), (row[2], row[3]), tuple(color))
    transform = getattr(drawer, "transform", None)
    if transform:
        for row in data["transforms"]:
            transform((row[0], row[1]), row[2], row[3])
