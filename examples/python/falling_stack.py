"""A falling stack: ten boxes dropped in a column settle on the ground; prints the stack's height
and how fast its fastest box still moves."""
import kinetra


def main():
    world = kinetra.World(gravity=(0, -10))
    ground = world.create_body()
    ground.create_fixture(kinetra.Edge((-20, 0), (20, 0)))
    boxes = []
    for i in range(10):
        box = world.create_body(type="dynamic", position=(0, 0.5 + 1.2 * i))
        box.create_fixture(kinetra.Polygon.box(0.5, 0.5), density=1, friction=0.6)
        boxes.append(box)
    for _ in range(5 * 60):
        world.step(1 / 60)
    top = max(b.position[1] for b in boxes)
    speed = max(abs(v) for v in world.get_linear_velocities().ravel())
    print(f"top box at y {top:.2f} (ten 1 m boxes: 9.5, plus the polygons' thin skins)")
    print(f"fastest box moves at {speed:.3f} m/s")


if __name__ == "__main__":
    main()
