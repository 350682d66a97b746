"""A control task: a cart on a rail (a prismatic joint) with a pole on a hinge (a revolute joint),
in the usual reset / step / observation / reward form. A simple policy (a proportional-derivative
law on the pole angle and the cart's drift) keeps the pole up; a random policy does not."""
import math
import random

import kinetra


class CartPole:
    """Observation: cart position, cart velocity, pole angle (0 is upright), pole angular velocity.
    Action: a force on the cart in newtons, clipped to +-max_force. Reward: 1 per step upright."""

    dt = 1 / 60
    max_force = 30.0

    def reset(self, seed=None):
        rng = random.Random(seed)
        self.world = kinetra.World(gravity=(0, -10))
        ground = self.world.create_body()
        self.cart = self.world.create_body(type="dynamic", position=(0, 1))
        self.cart.create_fixture(kinetra.Polygon.box(0.4, 0.15), density=5, group_index=-1)
        self.world.create_prismatic_joint(ground, self.cart, anchor=(0, 1), axis=(1, 0),
                                          enable_limit=True, lower_translation=-4,
                                          upper_translation=4)
        tilt = rng.uniform(-0.05, 0.05)
        self.pole = self.world.create_body(type="dynamic", angle=tilt,
                                           position=(-0.5 * math.sin(tilt), 1 + 0.5 * math.cos(tilt)))
        self.pole.create_fixture(kinetra.Polygon.box(0.04, 0.5), density=2, group_index=-1)
        self.world.create_revolute_joint(self.cart, self.pole, anchor=(0, 1))
        self.steps = 0
        return self.observation()

    def observation(self):
        return (self.cart.position[0], self.cart.linear_velocity[0], self.pole.angle,
                self.pole.angular_velocity)

    def step(self, action):
        force = max(-self.max_force, min(self.max_force, action))
        self.cart.apply_force((force, 0))
        self.world.step(self.dt)
        self.steps += 1
        obs = self.observation()
        done = abs(obs[2]) > 0.6 or abs(obs[0]) > 3.9 or self.steps >= 600
        return obs, (0.0 if abs(obs[2]) > 0.6 else 1.0), done


def pd_policy(obs):
    x, v, angle, spin = obs
    # Push the cart under the pole (the pole leans with positive angle to the left, -x).
    return -(120 * angle + 25 * spin) + 1.0 * x + 2.0 * v


def run(env, policy, seed):
    obs, total, done = env.reset(seed), 0.0, False
    while not done:
        obs, reward, done = env.step(policy(obs))
        total += reward
    return total


def main():
    env = CartPole()
    rng = random.Random(1)
    controlled = [run(env, pd_policy, seed) for seed in range(3)]
    flailing = [run(env, lambda obs: rng.uniform(-30, 30), seed) for seed in range(3)]
    print("PD policy rewards:", controlled)
    print("random policy rewards:", flailing)


if __name__ == "__main__":
    main()
