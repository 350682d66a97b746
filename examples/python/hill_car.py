"""A car on a hilly chain: a chassis on two sprung wheels, the rear one driven by a motor, climbs
over rolling hills; prints how far it got and its speed."""
import math

import kinetra


def build():
    world = kinetra.World(gravity=(0, -10))
    hills = [(x, 1.5 * math.sin(x / 6) + 0.5 * math.sin(x / 2.3)) for x in range(-20, 201, 2)]
    world.create_body().create_fixture(kinetra.Chain(hills), friction=0.9)
    chassis = world.create_body(type="dynamic", position=(0, 3))
    chassis.create_fixture(kinetra.Polygon([(-1.5, -0.4), (1.5, -0.4), (1.3, 0.2), (-0.9, 0.6)]),
                           density=1)
    motor = None
    for x in (-1.0, 1.0):
        wheel = world.create_body(type="dynamic", position=(x, 2.4))
        wheel.create_fixture(kinetra.Circle(0.45), density=1, friction=0.9)
        axle = world.create_wheel_joint(chassis, wheel, anchor=(x, 2.4), axis=(0, 1),
                                        frequency_hz=4, damping_ratio=0.7,
                                        enable_motor=x < 0, motor_speed=-20,
                                        max_motor_torque=40)
        motor = motor or axle
    return world, chassis, motor


def main():
    world, chassis, motor = build()
    for _ in range(20 * 60):
        world.step(1 / 60)
    x, y = chassis.position
    print(f"the car drove to x {x:.1f} m, height {y:.1f} m, at {chassis.linear_velocity[0]:.1f} m/s")
    print(f"rear wheel at {motor.joint_speed:.1f} rad/s")


if __name__ == "__main__":
    main()
