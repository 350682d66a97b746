// Builds a world with every shape kind and every joint kind that can be dumped, with non-default
// body, fixture and joint settings throughout, and dumps it to standard output.
//
// The dump rebuilds bodies, fixtures and joints in the reverse of their list order, so the text
// only repeats itself after two rebuilds. For that the world keeps to what a rebuild reproduces
// bit for bit: polygons come from Set (their stored vertex order is the hull's own), a spinning
// body with its centre of mass off its origin has exactly representable geometry, and the gear
// joint is created last. The mouse joint is left out: its dump is a remark, not code.
#include "kinetra.h"

namespace
{

ktFixtureDef Material(const ktShape* shape, float density, float friction, float restitution)
{
    ktFixtureDef fd;
    fd.shape = shape;
    fd.density = density;
    fd.friction = friction;
    fd.restitution = restitution;
    return fd;
}

ktBody* CreateDynamic(ktWorld* world, const ktVec2& position, float angle)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

void AttachPolygon(ktBody* body, const ktVec2* points, int count, float density)
{
    ktPolygonShape polygon;
    polygon.Set(points, count);
    ktFixtureDef fd = Material(&polygon, density, 0.45f, 0.05f);
    body->CreateFixture(&fd);
}

ktBody* CreateGround(ktWorld* world)
{
    ktBodyDef bd;
    bd.position.Set(0.1f, -0.2f);
    bd.angle = 0.03f;
    ktBody* ground = world->CreateBody(&bd);

    const ktVec2 basin[5] = {ktVec2(-20.0f, 0.0f), ktVec2(20.0f, 0.0f), ktVec2(20.0f, 15.0f),
                             ktVec2(0.3f, 17.7f), ktVec2(-20.0f, 15.0f)};
    ktChainShape loop;
    loop.CreateLoop(basin, 5);
    ktFixtureDef loopDef = Material(&loop, 0.0f, 0.6f, 0.0f);
    loopDef.filter.categoryBits = 0x0004;
    ground->CreateFixture(&loopDef);

    const ktVec2 ramp[4] = {ktVec2(-15.0f, 2.0f), ktVec2(-10.0f, 1.1f), ktVec2(-5.3f, 0.7f),
                            ktVec2(-1.0f, 0.4f)};
    ktChainShape chain;
    chain.CreateChain(ramp, 4);
    chain.SetPrevVertex(ktVec2(-16.0f, 2.5f));
    chain.SetNextVertex(ktVec2(0.5f, 0.4f));
    ktFixtureDef chainDef = Material(&chain, 0.0f, 0.15f, 0.1f);
    ground->CreateFixture(&chainDef);

    ktEdgeShape ledge;
    ledge.Set(ktVec2(2.0f, 5.0f), ktVec2(6.7f, 5.3f));
    ledge.m_vertex0.Set(1.0f, 5.1f);
    ledge.m_vertex3.Set(7.9f, 5.2f);
    ledge.m_hasVertex0 = true;
    ledge.m_hasVertex3 = true;
    ledge.m_radius = 0.02f;
    ktFixtureDef ledgeDef = Material(&ledge, 0.0f, 0.9f, 0.33f);
    ledgeDef.filter.groupIndex = -2;
    ground->CreateFixture(&ledgeDef);

    ktEdgeShape tripwire;
    tripwire.Set(ktVec2(8.0f, 0.5f), ktVec2(8.0f, 3.5f));
    ktFixtureDef tripwireDef = Material(&tripwire, 0.0f, 0.2f, 0.0f);
    tripwireDef.isSensor = true;
    tripwireDef.filter.categoryBits = 0x8000;
    tripwireDef.filter.maskBits = 0x7FF1;
    ground->CreateFixture(&tripwireDef);
    return ground;
}

// Spins with its mass a metre off its origin: the origin's velocity, not the centre's, is what
// its definition must hold. Dyadic numbers keep the centre and both velocities exact.
ktBody* CreateSpinner(ktWorld* world)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position.Set(-4.0f, 2.0f);
    bd.linearVelocity.Set(0.5f, 0.25f);
    bd.angularVelocity = 2.0f;
    bd.linearDamping = 0.125f;
    bd.angularDamping = 0.37f;
    bd.gravityScale = 0.75f;
    ktBody* spinner = world->CreateBody(&bd);

    const ktVec2 box[4] = {ktVec2(0.5f, -0.5f), ktVec2(1.5f, -0.5f), ktVec2(1.5f, 0.5f),
                           ktVec2(0.5f, 0.5f)};
    AttachPolygon(spinner, box, 4, 1.0f);

    ktCircleShape hub;
    hub.m_radius = 0.2f;
    ktFixtureDef hubDef = Material(&hub, 0.0f, 0.2f, 0.0f);
    hubDef.isSensor = true;
    spinner->CreateFixture(&hubDef);
    return spinner;
}

// A fast round bullet with fixed rotation, spinning about its centred mass.
ktBody* CreateBullet(ktWorld* world)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position.Set(3.3f, 4.1f);
    bd.angle = 0.7f;
    bd.linearVelocity.Set(1.0f / 3.0f, -0.7f);
    bd.angularVelocity = 0.3f;
    bd.bullet = true;
    bd.fixedRotation = true;
    bd.allowSleep = false;
    ktBody* bullet = world->CreateBody(&bd);

    ktCircleShape ball;
    ball.m_radius = 0.35f;
    ktFixtureDef ballDef = Material(&ball, 7.5f, 0.05f, 0.8f);
    ballDef.filter.categoryBits = 0x0010;
    ballDef.filter.maskBits = 0xFFEF;
    ballDef.filter.groupIndex = 3;
    bullet->CreateFixture(&ballDef);
    return bullet;
}

// Asleep, with two off-centre fixtures; a body at rest keeps its zero velocity whatever its centre.
ktBody* CreateSleeper(ktWorld* world)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position.Set(-7.7f, 1.9f);
    bd.angle = 1.2345f;
    bd.awake = false;
    ktBody* sleeper = world->CreateBody(&bd);

    const ktVec2 pentagon[5] = {ktVec2(0.9f, 0.1f), ktVec2(0.3f, 0.95f), ktVec2(-0.7f, 0.6f),
                                ktVec2(-0.65f, -0.55f), ktVec2(0.35f, -0.8f)};
    AttachPolygon(sleeper, pentagon, 5, 2.5f);

    ktCircleShape knob;
    knob.m_radius = 0.25f;
    knob.m_p.Set(0.4f, 1.1f);
    ktFixtureDef knobDef = Material(&knob, 0.7f, 0.3f, 0.2f);
    sleeper->CreateFixture(&knobDef);
    return sleeper;
}

ktBody* CreateKinematicPlatform(ktWorld* world)
{
    ktBodyDef bd;
    bd.type = kt_kinematicBody;
    bd.position.Set(5.5f, 8.25f);
    bd.angle = -0.2f;
    bd.linearVelocity.Set(-1.25f, 0.4f);
    bd.angularVelocity = -0.6f;
    ktBody* platform = world->CreateBody(&bd);

    const ktVec2 slab[4] = {ktVec2(-2.1f, -0.15f), ktVec2(2.1f, -0.15f), ktVec2(2.1f, 0.15f),
                            ktVec2(-2.1f, 0.15f)};
    AttachPolygon(platform, slab, 4, 1.0f);
    return platform;
}

ktBody* CreateInactive(ktWorld* world)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position.Set(12.0f, 3.0f);
    bd.linearVelocity.Set(0.0f, -2.5f);
    bd.active = false;
    bd.gravityScale = -0.5f;
    bd.linearDamping = 0.9f;
    ktBody* inactive = world->CreateBody(&bd);

    ktCircleShape ball;
    ball.m_radius = 0.6f;
    ktFixtureDef ballDef = Material(&ball, 0.5f, 0.2f, 0.0f);
    ballDef.filter.groupIndex = -32768;
    ballDef.filter.maskBits = 0x0000;
    inactive->CreateFixture(&ballDef);
    return inactive;
}

void CreateJoints(ktWorld* world, ktBody* ground, ktBody* spinner, ktBody* bullet, ktBody* sleeper,
                  ktBody* platform)
{
    const ktVec2 arm[4] = {ktVec2(1.3f, -0.2f), ktVec2(1.3f, 0.2f), ktVec2(-1.3f, 0.2f),
                           ktVec2(-1.3f, -0.2f)};
    ktBody* armA = CreateDynamic(world, ktVec2(-1.3f, 3.7f), 0.4f);
    AttachPolygon(armA, arm, 4, 1.7f);
    ktBody* armB = CreateDynamic(world, ktVec2(2.6f, 6.1f), -1.1f);
    AttachPolygon(armB, arm, 4, 0.8f);

    ktRevoluteJointDef revolute;
    revolute.Initialize(ground, armA, ktVec2(-2.2f, 3.9f));
    revolute.enableLimit = true;
    revolute.lowerAngle = -0.4f;
    revolute.upperAngle = 0.9f;
    revolute.enableMotor = true;
    revolute.motorSpeed = 1.7f;
    revolute.maxMotorTorque = 33.0f;
    ktJoint* revoluteJoint = world->CreateJoint(&revolute);

    ktPrismaticJointDef prismatic;
    prismatic.Initialize(ground, armB, armB->GetPosition(), ktVec2(0.6f, 0.8f));
    prismatic.enableLimit = true;
    prismatic.lowerTranslation = -1.5f;
    prismatic.upperTranslation = 2.75f;
    prismatic.enableMotor = true;
    prismatic.motorSpeed = -0.35f;
    prismatic.maxMotorForce = 120.0f;
    ktJoint* prismaticJoint = world->CreateJoint(&prismatic);

    ktDistanceJointDef distance;
    distance.Initialize(armA, armB, ktVec2(-0.2f, 3.9f), ktVec2(3.1f, 5.6f));
    distance.frequencyHz = 3.3f;
    distance.dampingRatio = 0.45f;
    distance.collideConnected = true;
    world->CreateJoint(&distance);

    ktPulleyJointDef pulley;
    pulley.Initialize(spinner, sleeper, ktVec2(-4.0f, 9.0f), ktVec2(-7.5f, 9.5f),
                      ktVec2(-3.5f, 2.1f), ktVec2(-7.6f, 2.3f), 1.3f);
    pulley.collideConnected = false;
    world->CreateJoint(&pulley);

    ktWheelJointDef wheel;
    wheel.Initialize(platform, bullet, bullet->GetPosition(), ktVec2(0.3f, 1.1f));
    wheel.enableMotor = true;
    wheel.motorSpeed = -9.5f;
    wheel.maxMotorTorque = 4.2f;
    wheel.frequencyHz = 5.5f;
    wheel.dampingRatio = 0.15f;
    world->CreateJoint(&wheel);

    ktWeldJointDef weld;
    weld.Initialize(armB, platform, ktVec2(4.4f, 7.6f));
    weld.frequencyHz = 2.2f;
    weld.dampingRatio = 0.9f;
    world->CreateJoint(&weld);

    ktFrictionJointDef friction;
    friction.Initialize(ground, sleeper, sleeper->GetWorldCenter());
    friction.maxForce = 11.0f;
    friction.maxTorque = 0.65f;
    friction.collideConnected = true;
    world->CreateJoint(&friction);

    ktRopeJointDef rope;
    rope.bodyA = armA;
    rope.bodyB = spinner;
    rope.localAnchorA.Set(1.3f, 0.0f);
    rope.localAnchorB.Set(0.25f, -0.5f);
    rope.maxLength = 4.75f;
    world->CreateJoint(&rope);

    // Last, so that it stays at the head of the joint list through every rebuild.
    ktGearJointDef gear;
    gear.bodyA = armA;
    gear.bodyB = armB;
    gear.joint1 = revoluteJoint;
    gear.joint2 = prismaticJoint;
    gear.ratio = 2.5f;
    world->CreateJoint(&gear);
}

} // namespace

int main()
{
    ktWorld world(ktVec2(0.3f, -9.81f));
    ktBody* ground = CreateGround(&world);
    ktBody* spinner = CreateSpinner(&world);
    ktBody* bullet = CreateBullet(&world);
    ktBody* sleeper = CreateSleeper(&world);
    ktBody* platform = CreateKinematicPlatform(&world);
    CreateInactive(&world);
    CreateJoints(&world, ground, spinner, bullet, sleeper, platform);
    world.Dump();
    return 0;
}
