// The world dump compared line by line with hand-written creation code: a body carrying every
// shape kind, a world with one joint of every kind (the gear joint last), and the velocity written
// for a spinning body whose centre of mass is off its origin.
#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "joints/ktDistanceJoint.h"
#include "joints/ktFrictionJoint.h"
#include "joints/ktGearJoint.h"
#include "joints/ktMouseJoint.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktPulleyJoint.h"
#include "joints/ktRevoluteJoint.h"
#include "joints/ktRopeJoint.h"
#include "joints/ktWeldJoint.h"
#include "joints/ktWheelJoint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Dump writes to standard output, so the text is caught by redirecting that stream around the
// call. The capture must be ended by GetCapturedStdout before another can start, which is why both
// calls stay together here.
std::string CaptureDump(ktWorld* world)
{
    testing::internal::CaptureStdout();
    world->Dump();
    // Text still sitting in the C library's buffer would otherwise be missing from the capture, or
    // turn up after it.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Splits at newlines and drops them. A final newline adds no empty last line, so "a\nb\n" and
// "a\nb" give the same two lines; ExpectSameLines therefore has to check the last character on its
// own. Empty lines in the middle are kept and compared.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        lines.push_back(line);
    }
    return lines;
}

/// Compares the dump with the expected text line by line, reporting the first line that differs,
/// and requires the final newline.
void ExpectSameLines(const std::string& text, const std::string& expected)
{
    std::vector<std::string> got = SplitLines(text);
    std::vector<std::string> want = SplitLines(expected);
    // Stops at the end of the shorter text. Lines left over on either side are caught by the size
    // check after the loop.
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    {
        if (got[i] != want[i])
        {
            // Line numbers are reported from 1. Only the first difference is reported, because one
            // inserted or dropped line would shift the rest and make every later line differ as
            // well.
            ADD_FAILURE() << "line " << i + 1 << "\n  written:  " << got[i]
                          << "\n  expected: " << want[i];
            return;
        }
    }
    EXPECT_EQ(got.size(), want.size()) << "number of lines";
    // Calling back() on an empty string is undefined, so an empty dump has to leave the function
    // here.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
}

// Start of the expected text for each test in this file; it fits only worlds made with gravity (0,
// -10). Floats are written with fifteen decimals and an exponent, enough digits to read back the
// same float. The raw string opens right after the parenthesis, since a line break there would
// count as an empty first line.
const char* const kWorldHead = R"dump(ktVec2 g(0.000000000000000e+00f, -1.000000000000000e+01f);
m_world->SetGravity(g);
)dump";

// End of the expected text. The generated code frees the arrays in the reverse of the order it
// allocated them: bodies first at the top, joints first here.
const char* const kWorldTail = R"dump(ktFree(joints);
ktFree(bodies);
joints = NULL;
bodies = NULL;
)dump";

/// The block of a body made from a default definition but for its type and position, without
/// fixtures.
std::string PlainBody(int index, int type, const std::string& position)
{
    // The text is put together from pieces, as only the type, the position and the array index
    // vary between plain bodies. The position arrives already formatted, so it must be spelled
    // exactly as the dump prints it.
    std::string block = "{\n  ktBodyDef bd;\n";
    block += "  bd.type = ktBodyType(" + std::to_string(type) + ");\n";
    block += "  bd.position.Set(" + position + ");\n";
    // The flags are not written as 0 or 1: a set flag shows as a nonzero number such as 4, 2 or
    // 32, which bool() turns into true when the generated code is compiled. The comparison is
    // textual, so bool(1) would not match here.
    block += R"dump(  bd.angle = 0.000000000000000e+00f;
  bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
  bd.angularVelocity = 0.000000000000000e+00f;
  bd.linearDamping = 0.000000000000000e+00f;
  bd.angularDamping = 0.000000000000000e+00f;
  bd.allowSleep = bool(4);
  bd.awake = bool(2);
  bd.fixedRotation = bool(0);
  bd.bullet = bool(0);
  bd.active = bool(32);
  bd.gravityScale = 1.000000000000000e+00f;
)dump";
    // The empty line before the closing brace belongs to the format: it separates the body from
    // its fixtures and is written even when there are none.
    block += "  bodies[" + std::to_string(index) + "] = m_world->CreateBody(&bd);\n\n}\n";
    return block;
}

// ------------------------------------------------------------------------------------ shapes

TEST(Dump, OneBodyWithEveryShapeKind)
{
    // The world is never stepped, so the values set below reach the dump as they were given,
    // without gravity or damping changing them.
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    // Written by its number, as ktBodyType(1). The other tests cover 0 for a static and 2 for a
    // dynamic body.
    bd.type = kt_kinematicBody;
    bd.position.Set(1.0f, 2.0f);
    bd.angle = 0.5f;
    bd.linearVelocity.Set(0.25f, -0.75f);
    bd.angularVelocity = 1.5f;
    // 0.1 has no exact float, so the dump shows the nearest one, 1.000000014901161e-01. Values
    // such as 0.5 or 0.25 are exact and print with zeros only.
    bd.linearDamping = 0.1f;
    bd.angularDamping = 0.2f;
    // The three flags below are turned away from the values a plain body has, so the text must
    // read bool(0), bool(16) and bool(8). Awake and active are left alone and stay bool(2) and
    // bool(32).
    bd.allowSleep = false;
    bd.fixedRotation = true;
    bd.bullet = true;
    bd.gravityScale = 0.5f;
    ktBody* body = world.CreateBody(&bd);

    // The first fixture created is the last one written, so this circle closes the expected text.
    ktCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, -0.5f);
    ktFixtureDef circleDef;
    circleDef.shape = &circle;
    circleDef.friction = 0.75f;
    circleDef.restitution = 0.5f;
    circleDef.density = 2.0f;
    body->CreateFixture(&circleDef);

    ktEdgeShape plainEdge;
    // Without ghost vertices the edge is still written with m_vertex0 and m_vertex3, as zeros, and
    // with both flags as bool(0).
    plainEdge.Set(ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.25f));
    ktFixtureDef plainEdgeDef;
    // Friction and density are not set here, so this block also pins their defaults: 0.2, printed
    // as 2.000000029802322e-01, and 0.
    plainEdgeDef.shape = &plainEdge;
    plainEdgeDef.isSensor = true;
    plainEdgeDef.filter.categoryBits = 0x0002;
    // Filter bits are written in decimal: 0x0002 becomes 2 and 0xFFFD becomes 65533. The group
    // index is signed and keeps its minus.
    plainEdgeDef.filter.maskBits = 0xFFFD;
    plainEdgeDef.filter.groupIndex = -3;
    body->CreateFixture(&plainEdgeDef);

    ktEdgeShape ghostEdge;
    ghostEdge.Set(ktVec2(1.0f, 0.25f), ktVec2(2.0f, 0.0f));
    // Both ghost positions and both flags are set directly on the shape, and the dump writes them
    // back the same way, as plain member assignments instead of a call to Set.
    ghostEdge.m_vertex0.Set(-1.0f, 0.0f);
    ghostEdge.m_vertex3.Set(3.0f, -0.5f);
    ghostEdge.m_hasVertex0 = true;
    ghostEdge.m_hasVertex3 = true;
    ktFixtureDef ghostEdgeDef;
    ghostEdgeDef.shape = &ghostEdge;
    ghostEdgeDef.friction = 0.1f;
    ghostEdgeDef.restitution = 0.3f;
    // The highest category bit alone. It must come out as 32768; treated as a signed 16-bit number
    // it would print as -32768.
    ghostEdgeDef.filter.categoryBits = 0x8000;
    ghostEdgeDef.filter.maskBits = 0x0001;
    ghostEdgeDef.filter.groupIndex = 7;
    body->CreateFixture(&ghostEdgeDef);

    // Out of order with an interior point: the hull keeps five, starting at the right-most one.
    const ktVec2 points[6] = {ktVec2(0.0f, 2.0f), ktVec2(-1.0f, -1.0f), ktVec2(2.0f, 1.0f),
                              ktVec2(0.0f, 0.0f), ktVec2(1.0f, -1.0f),  ktVec2(-1.0f, 1.0f)};
    ktPolygonShape polygon;
    // Set reorders the points, so the dump shows the hull and not this input: (2, 1), (0, 2), (-1,
    // 1), (-1, -1), (1, -1), counter-clockwise. The point (0, 0) lies inside and is dropped, so
    // the generated call is Set(vs, 5), although vs is declared with room for eight.
    polygon.Set(points, 6);
    ktFixtureDef polygonDef;
    polygonDef.shape = &polygon;
    polygonDef.friction = 0.375f;
    polygonDef.restitution = 0.25f;
    polygonDef.density = 1.5f;
    // The ends of the ranges: all category bits print as 65535, an empty mask as 0, and the group
    // index is the lowest value a signed 16-bit number holds.
    polygonDef.filter.categoryBits = 0xFFFF;
    polygonDef.filter.maskBits = 0x0000;
    polygonDef.filter.groupIndex = -32768;
    body->CreateFixture(&polygonDef);

    const ktVec2 rectangle[4] = {ktVec2(0.0f, 0.0f), ktVec2(4.0f, 0.0f), ktVec2(4.0f, 3.0f),
                                 ktVec2(0.0f, 3.0f)};
    ktChainShape loop;
    // The loop is stored with its first corner repeated, so four points are written as five. The
    // ghosts are the neighbours across the seam at (0, 0): the previous one is the last corner,
    // (0, 3), and the next one is the second corner, (4, 0).
    loop.CreateLoop(rectangle, 4);
    ktFixtureDef loopDef;
    // Only the shape is set, so this block shows every material and filter default.
    loopDef.shape = &loop;
    body->CreateFixture(&loopDef);

    const ktVec2 zigzag[3] = {ktVec2(-2.0f, 0.0f), ktVec2(-1.0f, 0.5f), ktVec2(0.0f, 0.0f)};
    ktChainShape chain;
    chain.CreateChain(zigzag, 3);
    // Setting a ghost also turns on its flag: the dump has m_hasPrevVertex and m_hasNextVertex as
    // bool(1), though the test never sets them itself.
    chain.SetPrevVertex(ktVec2(-3.0f, 1.0f));
    chain.SetNextVertex(ktVec2(1.0f, 1.0f));
    ktFixtureDef chainDef;
    chainDef.shape = &chain;
    // Zero friction and full restitution differ from the defaults of 0.2 and 0, so a dump that
    // left out set values would be noticed.
    chainDef.friction = 0.0f;
    chainDef.restitution = 1.0f;
    body->CreateFixture(&chainDef);

    // Fixtures newest first: open chain, loop (written as an open chain with its two ghosts),
    // polygon (the hull), edge with ghosts, sensor edge, circle.
    ExpectSameLines(CaptureDump(&world),
                    kWorldHead +
                        std::string(R"dump(ktBody** bodies = (ktBody**)ktAlloc(1 * sizeof(ktBody*));
ktJoint** joints = (ktJoint**)ktAlloc(0 * sizeof(ktJoint*));
{
  ktBodyDef bd;
  bd.type = ktBodyType(1);
  bd.position.Set(1.000000000000000e+00f, 2.000000000000000e+00f);
  bd.angle = 5.000000000000000e-01f;
  bd.linearVelocity.Set(2.500000000000000e-01f, -7.500000000000000e-01f);
  bd.angularVelocity = 1.500000000000000e+00f;
  bd.linearDamping = 1.000000014901161e-01f;
  bd.angularDamping = 2.000000029802322e-01f;
  bd.allowSleep = bool(0);
  bd.awake = bool(2);
  bd.fixedRotation = bool(16);
  bd.bullet = bool(8);
  bd.active = bool(32);
  bd.gravityScale = 5.000000000000000e-01f;
  bodies[0] = m_world->CreateBody(&bd);

  {
    ktFixtureDef fd;
    fd.friction = 0.000000000000000e+00f;
    fd.restitution = 1.000000000000000e+00f;
    fd.density = 0.000000000000000e+00f;
    fd.isSensor = bool(0);
    fd.filter.categoryBits = uint16(1);
    fd.filter.maskBits = uint16(65535);
    fd.filter.groupIndex = int16(0);
    ktChainShape shape;
    ktVec2 vs[3];
    vs[0].Set(-2.000000000000000e+00f, 0.000000000000000e+00f);
    vs[1].Set(-1.000000000000000e+00f, 5.000000000000000e-01f);
    vs[2].Set(0.000000000000000e+00f, 0.000000000000000e+00f);
    shape.CreateChain(vs, 3);
    shape.m_prevVertex.Set(-3.000000000000000e+00f, 1.000000000000000e+00f);
    shape.m_nextVertex.Set(1.000000000000000e+00f, 1.000000000000000e+00f);
    shape.m_hasPrevVertex = bool(1);
    shape.m_hasNextVertex = bool(1);

    fd.shape = &shape;

    bodies[0]->CreateFixture(&fd);
  }
  {
    ktFixtureDef fd;
    fd.friction = 2.000000029802322e-01f;
    fd.restitution = 0.000000000000000e+00f;
    fd.density = 0.000000000000000e+00f;
    fd.isSensor = bool(0);
    fd.filter.categoryBits = uint16(1);
    fd.filter.maskBits = uint16(65535);
    fd.filter.groupIndex = int16(0);
    ktChainShape shape;
    ktVec2 vs[5];
    vs[0].Set(0.000000000000000e+00f, 0.000000000000000e+00f);
    vs[1].Set(4.000000000000000e+00f, 0.000000000000000e+00f);
    vs[2].Set(4.000000000000000e+00f, 3.000000000000000e+00f);
    vs[3].Set(0.000000000000000e+00f, 3.000000000000000e+00f);
    vs[4].Set(0.000000000000000e+00f, 0.000000000000000e+00f);
    shape.CreateChain(vs, 5);
    shape.m_prevVertex.Set(0.000000000000000e+00f, 3.000000000000000e+00f);
    shape.m_nextVertex.Set(4.000000000000000e+00f, 0.000000000000000e+00f);
    shape.m_hasPrevVertex = bool(1);
    shape.m_hasNextVertex = bool(1);

    fd.shape = &shape;

    bodies[0]->CreateFixture(&fd);
  }
  {
    ktFixtureDef fd;
    fd.friction = 3.750000000000000e-01f;
    fd.restitution = 2.500000000000000e-01f;
    fd.density = 1.500000000000000e+00f;
    fd.isSensor = bool(0);
    fd.filter.categoryBits = uint16(65535);
    fd.filter.maskBits = uint16(0);
    fd.filter.groupIndex = int16(-32768);
    ktPolygonShape shape;
    ktVec2 vs[8];
    vs[0].Set(2.000000000000000e+00f, 1.000000000000000e+00f);
    vs[1].Set(0.000000000000000e+00f, 2.000000000000000e+00f);
    vs[2].Set(-1.000000000000000e+00f, 1.000000000000000e+00f);
    vs[3].Set(-1.000000000000000e+00f, -1.000000000000000e+00f);
    vs[4].Set(1.000000000000000e+00f, -1.000000000000000e+00f);
    shape.Set(vs, 5);

    fd.shape = &shape;

    bodies[0]->CreateFixture(&fd);
  }
  {
    ktFixtureDef fd;
    fd.friction = 1.000000014901161e-01f;
    fd.restitution = 3.000000119209290e-01f;
    fd.density = 0.000000000000000e+00f;
    fd.isSensor = bool(0);
    fd.filter.categoryBits = uint16(32768);
    fd.filter.maskBits = uint16(1);
    fd.filter.groupIndex = int16(7);
    ktEdgeShape shape;
    shape.m_radius = 9.999999776482582e-03f;
    shape.m_vertex0.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);
    shape.m_vertex1.Set(1.000000000000000e+00f, 2.500000000000000e-01f);
    shape.m_vertex2.Set(2.000000000000000e+00f, 0.000000000000000e+00f);
    shape.m_vertex3.Set(3.000000000000000e+00f, -5.000000000000000e-01f);
    shape.m_hasVertex0 = bool(1);
    shape.m_hasVertex3 = bool(1);

    fd.shape = &shape;

    bodies[0]->CreateFixture(&fd);
  }
  {
    ktFixtureDef fd;
    fd.friction = 2.000000029802322e-01f;
    fd.restitution = 0.000000000000000e+00f;
    fd.density = 0.000000000000000e+00f;
    fd.isSensor = bool(1);
    fd.filter.categoryBits = uint16(2);
    fd.filter.maskBits = uint16(65533);
    fd.filter.groupIndex = int16(-3);
    ktEdgeShape shape;
    shape.m_radius = 9.999999776482582e-03f;
    shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
    shape.m_vertex1.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);
    shape.m_vertex2.Set(1.000000000000000e+00f, 2.500000000000000e-01f);
    shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
    shape.m_hasVertex0 = bool(0);
    shape.m_hasVertex3 = bool(0);

    fd.shape = &shape;

    bodies[0]->CreateFixture(&fd);
  }
  {
    ktFixtureDef fd;
    fd.friction = 7.500000000000000e-01f;
    fd.restitution = 5.000000000000000e-01f;
    fd.density = 2.000000000000000e+00f;
    fd.isSensor = bool(0);
    fd.filter.categoryBits = uint16(1);
    fd.filter.maskBits = uint16(65535);
    fd.filter.groupIndex = int16(0);
    ktCircleShape shape;
    shape.m_radius = 5.000000000000000e-01f;
    shape.m_p.Set(1.000000000000000e+00f, -5.000000000000000e-01f);

    fd.shape = &shape;

    bodies[0]->CreateFixture(&fd);
  }
}
)dump") + kWorldTail);
}

// ------------------------------------------------------------------------------------ joints

TEST(Dump, OneJointOfEveryKindWithTheGearLast)
{
    // Nothing is stepped here, so the joints never pull on the bodies, and positions and anchors
    // stay as given.
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    ktBody* ground = world.CreateBody(&bd);
    // The definition is reused from here on. The ground was created before this line and so keeps
    // the default static type, written as 0, at the origin.
    bd.type = kt_dynamicBody;
    bd.position.Set(-2.0f, 3.0f);
    ktBody* a = world.CreateBody(&bd);
    bd.position.Set(2.0f, 3.0f);
    ktBody* b = world.CreateBody(&bd);

    ktRevoluteJointDef revolute;
    revolute.bodyA = ground;
    revolute.bodyB = a;
    // The ground sits at the origin without rotation, so its local anchors equal world points.
    // This one is the position of body a, whose own anchor stays at its origin.
    revolute.localAnchorA.Set(-2.0f, 3.0f);
    revolute.referenceAngle = 0.25f;
    // The limit is not enabled, yet both angles are still written, next to enableLimit = bool(0).
    // The stored values are kept in the dump whether or not they are in use.
    revolute.lowerAngle = -1.0f;
    revolute.upperAngle = 1.5f;
    revolute.enableMotor = true;
    revolute.motorSpeed = -2.0f;
    revolute.maxMotorTorque = 50.0f;
    // The pointer is kept because the gear joint below refers to this joint.
    ktJoint* revoluteJoint = world.CreateJoint(&revolute);

    ktPrismaticJointDef prismatic;
    prismatic.bodyA = ground;
    prismatic.bodyB = b;
    prismatic.localAnchorA.Set(2.0f, 3.0f);
    // The length of 2 is lost, so the expected text has the axis as (0, 1). The wheel joint below
    // is given the same axis and keeps it as (0, 2).
    prismatic.localAxisA.Set(0.0f, 2.0f); // stored normalised
    // The mirror image of the revolute joint: here the limit is on and the motor off, and the
    // motor speed and force are still written.
    prismatic.enableLimit = true;
    prismatic.lowerTranslation = -0.5f;
    prismatic.upperTranslation = 1.25f;
    prismatic.motorSpeed = 0.5f;
    prismatic.maxMotorForce = 100.0f;
    ktJoint* prismaticJoint = world.CreateJoint(&prismatic);

    // Created in the middle of the list, written after every other joint.
    ktGearJointDef gear;
    // The gear couples the two bodies that the revolute and the prismatic joint hold to the
    // ground.
    gear.bodyA = a;
    gear.bodyB = b;
    // In the generated code this becomes joints[9] and the next one joints[8]. Those entries are
    // filled only once their own blocks have run, so the gear's block must follow them. It still
    // keeps index 7, its place in the list, so the written indices run 6, 8, 9, 7.
    gear.joint1 = revoluteJoint;
    gear.joint2 = prismaticJoint;
    gear.ratio = -2.0f;
    world.CreateJoint(&gear);

    ktDistanceJointDef distance;
    distance.bodyA = a;
    distance.bodyB = b;
    // Set away from the default so that bool(1) appears here, while the rope, friction and weld
    // joints show bool(0).
    distance.collideConnected = true;
    distance.localAnchorA.Set(0.5f, 0.0f);
    distance.localAnchorB.Set(-0.5f, 0.0f);
    // Matches the anchors: x is -2 + 0.5 = -1.5 on body a and 2 - 0.5 = 1.5 on body b, at the same
    // height, so they are 3 apart.
    distance.length = 3.0f;
    distance.frequencyHz = 4.0f;
    distance.dampingRatio = 0.5f;
    world.CreateJoint(&distance);

    ktPulleyJointDef pulley; // collides its bodies by default
    pulley.bodyA = a;
    pulley.bodyB = b;
    pulley.groundAnchorA.Set(-2.0f, 6.0f);
    pulley.groundAnchorB.Set(2.0f, 6.0f);
    pulley.localAnchorA.Set(0.0f, 0.5f);
    pulley.localAnchorB.Set(0.0f, 0.5f);
    // Each rope side runs from the anchor on the body, at height 3 + 0.5 = 3.5, straight up to the
    // ground anchor at height 6, which gives 2.5.
    pulley.lengthA = 2.5f;
    pulley.lengthB = 2.5f;
    pulley.ratio = 1.5f;
    world.CreateJoint(&pulley);

    ktWheelJointDef wheel; // default spring
    wheel.bodyA = a;
    wheel.bodyB = b;
    // Anchor A is left alone and is written as (0, 0).
    wheel.localAnchorB.Set(0.0f, -1.0f);
    wheel.localAxisA.Set(0.0f, 2.0f); // kept as given
    // The motor is set but the spring is not, so the dump shows the default frequency of 2 and
    // damping ratio of 0.7, the latter printed as 6.999999880790710e-01.
    wheel.enableMotor = true;
    wheel.maxMotorTorque = 20.0f;
    wheel.motorSpeed = 10.0f;
    world.CreateJoint(&wheel);

    ktWeldJointDef weld;
    weld.bodyA = a;
    weld.bodyB = b;
    // Both anchors name the same world point: -2 + 1 and 2 - 3 both give x = -1, at height 3.
    weld.localAnchorA.Set(1.0f, 0.0f);
    weld.localAnchorB.Set(-3.0f, 0.0f);
    weld.referenceAngle = -0.5f;
    weld.frequencyHz = 8.0f;
    weld.dampingRatio = 1.0f;
    world.CreateJoint(&weld);

    ktFrictionJointDef friction;
    friction.bodyA = ground;
    friction.bodyB = a;
    // As with the revolute joint, the ground's anchor is the position of body a, and anchor B
    // stays at its default of (0, 0).
    friction.localAnchorA.Set(-2.0f, 3.0f);
    friction.maxForce = 10.0f;
    friction.maxTorque = 0.25f;
    world.CreateJoint(&friction);

    ktRopeJointDef rope; // default anchors
    rope.bodyA = a;
    rope.bodyB = b;
    // The default anchors are (-1, 0) and (1, 0), not the origin, as the expected text shows. That
    // puts them at x = -3 and x = 3, 6 apart and so beyond this length, which has no effect as
    // long as the world is not stepped.
    rope.maxLength = 4.5f;
    world.CreateJoint(&rope);

    // A mouse joint gets one line of plain text in place of a definition. It still counts as one
    // of the ten joints and takes index 0, so the other joints start at 1.
    ktMouseJointDef mouse;
    mouse.bodyA = ground;
    mouse.bodyB = b;
    mouse.target.Set(2.0f, 3.0f);
    mouse.maxForce = 1000.0f;
    world.CreateJoint(&mouse);

    // Bodies: b 0, a 1, ground 2. Joints newest first: mouse 0, rope 1, friction 2, weld 3,
    // wheel 4, pulley 5, distance 6, gear 7, prismatic 8, revolute 9.
    const std::string joints = R"dump({
Mouse joint dumping is not supported.
}
{
  ktRopeJointDef jd;
  jd.bodyA = bodies[1];
  jd.bodyB = bodies[0];
  jd.collideConnected = bool(0);
  jd.localAnchorA.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);
  jd.localAnchorB.Set(1.000000000000000e+00f, 0.000000000000000e+00f);
  jd.maxLength = 4.500000000000000e+00f;
  joints[1] = m_world->CreateJoint(&jd);
}
{
  ktFrictionJointDef jd;
  jd.bodyA = bodies[2];
  jd.bodyB = bodies[1];
  jd.collideConnected = bool(0);
  jd.localAnchorA.Set(-2.000000000000000e+00f, 3.000000000000000e+00f);
  jd.localAnchorB.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
  jd.maxForce = 1.000000000000000e+01f;
  jd.maxTorque = 2.500000000000000e-01f;
  joints[2] = m_world->CreateJoint(&jd);
}
{
  ktWeldJointDef jd;
  jd.bodyA = bodies[1];
  jd.bodyB = bodies[0];
  jd.collideConnected = bool(0);
  jd.localAnchorA.Set(1.000000000000000e+00f, 0.000000000000000e+00f);
  jd.localAnchorB.Set(-3.000000000000000e+00f, 0.000000000000000e+00f);
  jd.referenceAngle = -5.000000000000000e-01f;
  jd.frequencyHz = 8.000000000000000e+00f;
  jd.dampingRatio = 1.000000000000000e+00f;
  joints[3] = m_world->CreateJoint(&jd);
}
{
  ktWheelJointDef jd;
  jd.bodyA = bodies[1];
  jd.bodyB = bodies[0];
  jd.collideConnected = bool(0);
  jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
  jd.localAnchorB.Set(0.000000000000000e+00f, -1.000000000000000e+00f);
  jd.localAxisA.Set(0.000000000000000e+00f, 2.000000000000000e+00f);
  jd.enableMotor = bool(1);
  jd.motorSpeed = 1.000000000000000e+01f;
  jd.maxMotorTorque = 2.000000000000000e+01f;
  jd.frequencyHz = 2.000000000000000e+00f;
  jd.dampingRatio = 6.999999880790710e-01f;
  joints[4] = m_world->CreateJoint(&jd);
}
{
  ktPulleyJointDef jd;
  jd.bodyA = bodies[1];
  jd.bodyB = bodies[0];
  jd.collideConnected = bool(1);
  jd.groundAnchorA.Set(-2.000000000000000e+00f, 6.000000000000000e+00f);
  jd.groundAnchorB.Set(2.000000000000000e+00f, 6.000000000000000e+00f);
  jd.localAnchorA.Set(0.000000000000000e+00f, 5.000000000000000e-01f);
  jd.localAnchorB.Set(0.000000000000000e+00f, 5.000000000000000e-01f);
  jd.lengthA = 2.500000000000000e+00f;
  jd.lengthB = 2.500000000000000e+00f;
  jd.ratio = 1.500000000000000e+00f;
  joints[5] = m_world->CreateJoint(&jd);
}
{
  ktDistanceJointDef jd;
  jd.bodyA = bodies[1];
  jd.bodyB = bodies[0];
  jd.collideConnected = bool(1);
  jd.localAnchorA.Set(5.000000000000000e-01f, 0.000000000000000e+00f);
  jd.localAnchorB.Set(-5.000000000000000e-01f, 0.000000000000000e+00f);
  jd.length = 3.000000000000000e+00f;
  jd.frequencyHz = 4.000000000000000e+00f;
  jd.dampingRatio = 5.000000000000000e-01f;
  joints[6] = m_world->CreateJoint(&jd);
}
{
  ktPrismaticJointDef jd;
  jd.bodyA = bodies[2];
  jd.bodyB = bodies[0];
  jd.collideConnected = bool(0);
  jd.localAnchorA.Set(2.000000000000000e+00f, 3.000000000000000e+00f);
  jd.localAnchorB.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
  jd.localAxisA.Set(0.000000000000000e+00f, 1.000000000000000e+00f);
  jd.referenceAngle = 0.000000000000000e+00f;
  jd.enableLimit = bool(1);
  jd.lowerTranslation = -5.000000000000000e-01f;
  jd.upperTranslation = 1.250000000000000e+00f;
  jd.enableMotor = bool(0);
  jd.motorSpeed = 5.000000000000000e-01f;
  jd.maxMotorForce = 1.000000000000000e+02f;
  joints[8] = m_world->CreateJoint(&jd);
}
{
  ktRevoluteJointDef jd;
  jd.bodyA = bodies[2];
  jd.bodyB = bodies[1];
  jd.collideConnected = bool(0);
  jd.localAnchorA.Set(-2.000000000000000e+00f, 3.000000000000000e+00f);
  jd.localAnchorB.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
  jd.referenceAngle = 2.500000000000000e-01f;
  jd.enableLimit = bool(0);
  jd.lowerAngle = -1.000000000000000e+00f;
  jd.upperAngle = 1.500000000000000e+00f;
  jd.enableMotor = bool(1);
  jd.motorSpeed = -2.000000000000000e+00f;
  jd.maxMotorTorque = 5.000000000000000e+01f;
  joints[9] = m_world->CreateJoint(&jd);
}
{
  ktGearJointDef jd;
  jd.bodyA = bodies[1];
  jd.bodyB = bodies[0];
  jd.collideConnected = bool(0);
  jd.joint1 = joints[9];
  jd.joint2 = joints[8];
  jd.ratio = -2.000000000000000e+00f;
  joints[7] = m_world->CreateJoint(&jd);
}
)dump";
    // Bodies come before joints because the joint blocks look up bodies[]. The arrays are sized by
    // the full counts, 3 and 10. Wrapping the first literal in std::string is needed for the +
    // operators, since two character pointers can't be added.
    ExpectSameLines(
        CaptureDump(&world),
        kWorldHead +
            std::string("ktBody** bodies = (ktBody**)ktAlloc(3 * sizeof(ktBody*));\n"
                        "ktJoint** joints = (ktJoint**)ktAlloc(10 * sizeof(ktJoint*));\n") +
            PlainBody(0, 2, "2.000000000000000e+00f, 3.000000000000000e+00f") +
            PlainBody(1, 2, "-2.000000000000000e+00f, 3.000000000000000e+00f") +
            PlainBody(2, 0, "0.000000000000000e+00f, 0.000000000000000e+00f") + joints +
            kWorldTail);
}

// ---------------------------------------------------------------------------------- velocity

// A definition's velocity is that of the body origin, and creating fixtures keeps the origin's
// velocity while the centre of mass moves. The dump therefore writes the origin's velocity, not
// the centre's, so that the rebuilt body moves like the original.
TEST(Dump, SpinningBodyWithOffCentreMassWritesItsOriginVelocity)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    // Given for the body origin. While the body has no fixture, the origin is also its centre of
    // mass, so the two velocities differ only once the box is attached.
    bd.linearVelocity.Set(0.5f, 0.25f);
    bd.angularVelocity = 2.0f;
    ktBody* body = world.CreateBody(&bd);
    ktPolygonShape box;
    // A box of one by one, centred at (1, 0), so the whole mass lies to one side of the origin.
    box.SetAsBox(0.5f, 0.5f, ktVec2(1.0f, 0.0f), 0.0f);
    // Attaching the box moves the centre of mass from (0, 0) to (1, 0), and the stored velocity
    // has to change with it, although nothing has been stepped.
    body->CreateFixture(&box, 1.0f);
    // The centre of mass, one metre from the origin, moves at v + w x r = (0.5, 2.25).
    ASSERT_EQ(body->GetWorldCenter(), ktVec2(1.0f, 0.0f));
    // GetLinearVelocity gives the velocity of the centre of mass. The dump has to take the spin
    // out again: 2.25 - 2 * 1 = 0.25, the value the definition started with. Writing 2.25 instead
    // would add the spin a second time when the body is rebuilt. The numbers are exact in binary,
    // so comparing with == works.
    ASSERT_EQ(body->GetLinearVelocity(), ktVec2(0.5f, 2.25f));

    // The box is written in the order SetAsBox stores its corners.
    ExpectSameLines(CaptureDump(&world),
                    kWorldHead +
                        std::string(R"dump(ktBody** bodies = (ktBody**)ktAlloc(1 * sizeof(ktBody*));
ktJoint** joints = (ktJoint**)ktAlloc(0 * sizeof(ktJoint*));
{
  ktBodyDef bd;
  bd.type = ktBodyType(2);
  bd.position.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
  bd.angle = 0.000000000000000e+00f;
  bd.linearVelocity.Set(5.000000000000000e-01f, 2.500000000000000e-01f);
  bd.angularVelocity = 2.000000000000000e+00f;
  bd.linearDamping = 0.000000000000000e+00f;
  bd.angularDamping = 0.000000000000000e+00f;
  bd.allowSleep = bool(4);
  bd.awake = bool(2);
  bd.fixedRotation = bool(0);
  bd.bullet = bool(0);
  bd.active = bool(32);
  bd.gravityScale = 1.000000000000000e+00f;
  bodies[0] = m_world->CreateBody(&bd);

  {
    ktFixtureDef fd;
    fd.friction = 2.000000029802322e-01f;
    fd.restitution = 0.000000000000000e+00f;
    fd.density = 1.000000000000000e+00f;
    fd.isSensor = bool(0);
    fd.filter.categoryBits = uint16(1);
    fd.filter.maskBits = uint16(65535);
    fd.filter.groupIndex = int16(0);
    ktPolygonShape shape;
    ktVec2 vs[8];
    vs[0].Set(5.000000000000000e-01f, -5.000000000000000e-01f);
    vs[1].Set(1.500000000000000e+00f, -5.000000000000000e-01f);
    vs[2].Set(1.500000000000000e+00f, 5.000000000000000e-01f);
    vs[3].Set(5.000000000000000e-01f, 5.000000000000000e-01f);
    shape.Set(vs, 4);

    fd.shape = &shape;

    bodies[0]->CreateFixture(&fd);
  }
}
)dump") + kWorldTail);
}

} // namespace
