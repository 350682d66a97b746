"""A viewer for a running world with pygame: draws what the world draws (kinetra.draw), steps it
at 60 Hz, and lets the user drag bodies with the mouse (a mouse joint). Esc or closing the window
quits.

    python3 viewer.py              # a pile of boxes and circles
    python3 viewer.py --frames 120 --drag   # a scripted drag, then exit (for tests; works with
                                            # SDL_VIDEODRIVER=dummy and no display)
"""
import argparse
import random

import pygame

import kinetra

SCALE = 20.0  # pixels per metre
SIZE = (800, 600)


def to_screen(p):
    return int(SIZE[0] / 2 + p[0] * SCALE), int(SIZE[1] - 40 - p[1] * SCALE)


def to_world(q):
    return ((q[0] - SIZE[0] / 2) / SCALE, (SIZE[1] - 40 - q[1]) / SCALE)


class PygameDrawer:
    """The drawer kinetra.draw.render calls."""

    def __init__(self, surface):
        self.surface = surface

    def polygon(self, vertices, color, solid):
        rgb = tuple(int(255 * c) for c in color)
        points = [to_screen(v) for v in vertices]
        if solid:
            pygame.draw.polygon(self.surface, tuple(c // 2 for c in rgb), points)
        pygame.draw.polygon(self.surface, rgb, points, 1)

    def circle(self, center, radius, axis, color, solid):
        rgb = tuple(int(255 * c) for c in color)
        c = to_screen(center)
        r = max(1, int(radius * SCALE))
        if solid:
            pygame.draw.circle(self.surface, tuple(v // 2 for v in rgb), c, r)
        pygame.draw.circle(self.surface, rgb, c, r, 1)
        if solid:
            tip = (center[0] + radius * axis[0], center[1] + radius * axis[1])
            pygame.draw.line(self.surface, rgb, c, to_screen(tip))

    def segment(self, p1, p2, color):
        pygame.draw.line(self.surface, tuple(int(255 * c) for c in color), to_screen(p1),
                         to_screen(p2))


def build():
    world = kinetra.World(gravity=(0, -10))
    ground = world.create_body()
    ground.create_fixture(kinetra.Chain([(-19, 25), (-19, 0), (19, 0), (19, 25)]))
    rng = random.Random(3)
    for i in range(40):
        body = world.create_body(type="dynamic", position=(rng.uniform(-15, 15), 5 + i * 0.6),
                                 angle=rng.uniform(0, 3))
        shape = kinetra.Circle(0.5) if i % 3 == 0 else kinetra.Polygon.box(0.6, 0.4)
        body.create_fixture(shape, density=1, friction=0.5)
    return world, ground


class Dragger:
    """Drags the body under the pointer with a mouse joint while the button is held."""

    def __init__(self, world, ground):
        self.world, self.ground, self.joint = world, ground, None

    def press(self, point):
        hit = []
        self.world.query_aabb((point[0] - 0.001, point[1] - 0.001),
                              (point[0] + 0.001, point[1] + 0.001),
                              lambda f: not (f.body.type == "dynamic" and f.test_point(point)
                                             and hit.append(f.body) is None))
        if hit:
            body = hit[0]
            self.joint = self.world.create_mouse_joint(self.ground, body, target=point,
                                                       max_force=1000 * body.mass)
            body.awake = True
        return bool(hit)

    def move(self, point):
        if self.joint is not None:
            self.joint.target = point

    def release(self):
        if self.joint is not None:
            self.joint.destroy()
            self.joint = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=0, help="quit after this many frames")
    parser.add_argument("--drag", action="store_true", help="drag a body by script")
    args = parser.parse_args()

    pygame.display.init()
    screen = pygame.display.set_mode(SIZE)
    pygame.display.set_caption("Kinetra viewer")
    clock = pygame.time.Clock()
    world, ground = build()
    dragger = Dragger(world, ground)
    drawer = PygameDrawer(screen)
    frame, dragged = 0, None
    running = True
    while running:
        for event in pygame.event.get():
            if event.type == pygame.QUIT or (event.type == pygame.KEYDOWN
                                             and event.key == pygame.K_ESCAPE):
                running = False
            elif event.type == pygame.MOUSEBUTTONDOWN and event.button == 1:
                dragger.press(to_world(event.pos))
            elif event.type == pygame.MOUSEMOTION:
                dragger.move(to_world(event.pos))
            elif event.type == pygame.MOUSEBUTTONUP and event.button == 1:
                dragger.release()
        if args.drag and frame == 90:
            # Grab the body nearest the middle and lift it.
            dragged = min(world.bodies[1:], key=lambda b: abs(b.position[0]))
            dragger.press(dragged.position)
        if args.drag and dragger.joint is not None:
            dragger.move((0.0, 15.0))
        world.step(1 / 60)
        screen.fill((20, 20, 28))
        kinetra.draw.render(world, drawer)
        pygame.display.flip()
        clock.tick(60)
        frame += 1
        if args.frames and frame >= args.frames:
            running = False
    if dragged is not None:
        print(f"dragged body lifted to y {dragged.position[1]:.1f}")
    print(f"{frame} frames")
    pygame.quit()


if __name__ == "__main__":
    main()
