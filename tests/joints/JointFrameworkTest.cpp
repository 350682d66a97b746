// The framework shared by all kinds: the factory, the world's links, activity, waking setters and
// the dump text.
#include "JointTestWorld.h"

#include "foundation/ktBlockAllocator.h"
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

#include <string>

namespace
{

// Joins two bodies, a and b, that stand 2 m apart at the same height. The tests create a joint
// between them and read the result back through the public side: the world's joint list, the
// bodies' edges and awake flags, or the text printed by Dump. No test here steps the world, so
// whatever changes on a body or joint comes from the call under test.
class JointFramework : public JointTestWorld
{
protected:
    JointFramework()
    {
        a = CreateBody(ktVec2(0.0f, 2.0f), 1.0f, 0.5f);
        b = CreateBody(ktVec2(2.0f, 2.0f), 1.0f, 0.5f);
    }

    // The anchor lies midway between the bodies, so it is (1, 0) seen from a and (-1, 0) seen from
    // b. The limit stays off with both angles at 0, which the "same" cases of the waking test rely
    // on.
    ktRevoluteJoint* Revolute()
    {
        ktRevoluteJointDef rd;
        rd.Initialize(a, b, ktVec2(1.0f, 2.0f));
        return Create<ktRevoluteJoint>(rd);
    }

    // Call this after the joints are created and right before the setter under test, so that a
    // body found awake afterwards was woken by that setter.
    void SleepBoth()
    {
        Sleep(a);
        Sleep(b);
    }

    ktBody* a;
    ktBody* b;
};

// A kind that relies on the base dump.
class BareJoint : public ktJoint
{
public:
    // Lets a test build the joint on its own stack, outside the world's list, so the world never
    // solves or destroys it.
    explicit BareJoint(const ktJointDef* def) : ktJoint(def) {}
    ktVec2 GetAnchorA() const override { return ktVec2(0.0f, 0.0f); }
    ktVec2 GetAnchorB() const override { return ktVec2(0.0f, 0.0f); }
    ktVec2 GetReactionForce(float) const override { return ktVec2(0.0f, 0.0f); }
    float GetReactionTorque(float) const override { return 0.0f; }
    void InitVelocityConstraints(const ktSolverData&) override {}
    void SolveVelocityConstraints(const ktSolverData&) override {}
    bool SolvePositionConstraints(const ktSolverData&) override { return true; }
};

// Dump prints to stdout, so the text is caught there and returned. GoogleTest allows one stdout
// capture at a time, so the caller must not have one open already.
std::string CaptureDump(ktJoint* joint)
{
    testing::internal::CaptureStdout();
    joint->Dump();
    // Empties the stdio buffer while the capture is still in place, so that the whole text lands
    // in it.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Counts line ends, not pieces of text: "a\nb" gives 1 and an empty string 0, so a dump whose last
// line lost its newline comes out one short.
int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
    {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

} // namespace

TEST(JointFactory, UnknownKindGivesNullAndAllocatesNothing)
{
    ktBlockAllocator allocator;
    ktJointDef def;
    // Read after the allocator is built, so that anything its constructor allocates is not counted
    // against Create.
    long before = ktAllocCount;
    EXPECT_EQ(ktJoint::Create(&def, &allocator), nullptr);
    EXPECT_EQ(ktAllocCount, before);
}

TEST_F(JointFramework, WorldLinksBothEdgesAndUnlinksOnDestroy)
{
    ktJoint* joint = Revolute();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetType(), e_revoluteJoint);
    EXPECT_EQ(world.GetJointList(), joint);
    EXPECT_EQ(world.GetJointCount(), 1);

    // The revolute joint is the only one on either body, so the head of each list must be its
    // edge. The asserts stop the test before a null head is dereferenced.
    ASSERT_NE(a->GetJointList(), nullptr);
    EXPECT_EQ(a->GetJointList()->other, b);
    EXPECT_EQ(a->GetJointList()->joint, joint);
    ASSERT_NE(b->GetJointList(), nullptr);
    EXPECT_EQ(b->GetJointList()->other, a);
    EXPECT_EQ(b->GetJointList()->joint, joint);

    world.DestroyJoint(joint);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(a->GetJointList(), nullptr);
    EXPECT_EQ(b->GetJointList(), nullptr);
}

// Body a is made active again before b is switched off, so the second refusal can only come from
// b.
TEST_F(JointFramework, ActiveOnlyWhileBothBodiesAre)
{
    ktJoint* joint = Revolute();
    EXPECT_TRUE(joint->IsActive());
    a->SetActive(false);
    EXPECT_FALSE(joint->IsActive());
    a->SetActive(true);
    b->SetActive(false);
    EXPECT_FALSE(joint->IsActive());
    b->SetActive(true);
    EXPECT_TRUE(joint->IsActive());
}

TEST_F(JointFramework, BaseDumpWritesTheUnsupportedLine)
{
    ktJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // Built directly because the factory returns null for a definition whose kind was never set,
    // as the factory test shows.
    BareJoint joint(&def);
    EXPECT_EQ(CaptureDump(&joint), "// Dump is not supported for this joint type.\n");
}

// ---------------------------------------------------------------------------------------- waking

struct WakeCase
{
    const char* name;
    // Gets the joint under test, or null from the test whose cases capture their joints instead.
    std::function<void(ktJoint*)> change;
    // The awake state expected of both bodies: these setters wake the two together or neither.
    bool wakes;
};

// EnableLimit and SetLimits wake the bodies only if the value differs from the current one.
// EnableMotor is not so selective: it wakes them even when told false while the motor is already
// off.
TEST_F(JointFramework, SettersWakeOnlyOnRealChanges)
{
    const WakeCase cases[] = {
        {"EnableLimit same",
         [](ktJoint* j) { static_cast<ktRevoluteJoint*>(j)->EnableLimit(false); }, false},
        {"EnableLimit new", [](ktJoint* j) { static_cast<ktRevoluteJoint*>(j)->EnableLimit(true); },
         true},
        {"SetLimits same",
         [](ktJoint* j) { static_cast<ktRevoluteJoint*>(j)->SetLimits(0.0f, 0.0f); }, false},
        {"SetLimits new",
         [](ktJoint* j) { static_cast<ktRevoluteJoint*>(j)->SetLimits(-1.0f, 1.0f); }, true},
        {"EnableMotor", [](ktJoint* j) { static_cast<ktRevoluteJoint*>(j)->EnableMotor(false); },
         true},
        {"SetMotorSpeed", [](ktJoint* j) { static_cast<ktRevoluteJoint*>(j)->SetMotorSpeed(1.0f); },
         true},
        {"SetMaxMotorTorque",
         [](ktJoint* j) { static_cast<ktRevoluteJoint*>(j)->SetMaxMotorTorque(1.0f); }, true},
    };
    for (const WakeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new joint, because "EnableLimit new" and "SetLimits new" would
        // otherwise leave changed values behind for the cases after them.
        ktJoint* joint = Revolute();
        SleepBoth();
        c.change(joint);
        EXPECT_EQ(a->IsAwake(), c.wakes);
        EXPECT_EQ(b->IsAwake(), c.wakes);
        world.DestroyJoint(joint);
    }
}

TEST_F(JointFramework, OtherKindsWakeAsTheirSettersPromise)
{
    ktPrismaticJointDef pd;
    pd.Initialize(a, b, ktVec2(1.0f, 2.0f), ktVec2(1.0f, 0.0f));
    auto* prismatic = Create<ktPrismaticJoint>(pd);
    ktWheelJointDef wd;
    wd.Initialize(a, b, ktVec2(1.0f, 2.0f), ktVec2(0.0f, 1.0f));
    auto* wheel = Create<ktWheelJoint>(wd);
    ktFrictionJointDef fd;
    fd.Initialize(a, b, ktVec2(1.0f, 2.0f));
    auto* friction = Create<ktFrictionJoint>(fd);
    ktMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = b;
    md.target = b->GetPosition();
    md.maxForce = 10.0f;
    auto* mouse = Create<ktMouseJoint>(md);

    // All cases share the same joints, so their order matters: "SetLimits same" must run while the
    // limits are still 0 and 0. After "SetLimits new" has made them 0 and 1, the same call would
    // be a real change and would wake the bodies.
    const WakeCase cases[] = {
        {"prismatic EnableLimit same", [&](ktJoint*) { prismatic->EnableLimit(false); }, false},
        {"prismatic SetLimits same", [&](ktJoint*) { prismatic->SetLimits(0.0f, 0.0f); }, false},
        {"prismatic SetLimits new", [&](ktJoint*) { prismatic->SetLimits(0.0f, 1.0f); }, true},
        {"prismatic SetMaxMotorForce", [&](ktJoint*) { prismatic->SetMaxMotorForce(2.0f); }, true},
        {"wheel SetMotorSpeed", [&](ktJoint*) { wheel->SetMotorSpeed(3.0f); }, true},
        {"wheel SetSpringFrequency", [&](ktJoint*) { wheel->SetSpringFrequency(4.0f); }, false},
        {"friction SetMaxForce", [&](ktJoint*) { friction->SetMaxForce(4.0f); }, false},
        {"mouse SetMaxForce", [&](ktJoint*) { mouse->SetMaxForce(4.0f); }, false},
        {"mouse SetFrequency", [&](ktJoint*) { mouse->SetFrequency(2.0f); }, false},
    };
    for (const WakeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SleepBoth();
        c.change(nullptr);
        EXPECT_EQ(a->IsAwake(), c.wakes);
        EXPECT_EQ(b->IsAwake(), c.wakes);
    }

    // The target setter wakes only the dragged body.
    SleepBoth();
    // The mouse joint ties b to the ground. Body a is linked to b by the other joints, yet stays
    // asleep, as no step runs that could pass the waking on.
    mouse->SetTarget(ktVec2(5.0f, 5.0f));
    EXPECT_TRUE(b->IsAwake());
    EXPECT_FALSE(a->IsAwake());
    EXPECT_EQ(mouse->GetTarget(), ktVec2(5.0f, 5.0f));
}

// ------------------------------------------------------------------------------------------ dump

TEST_F(JointFramework, RevoluteDumpIsCreationCode)
{
    ktRevoluteJointDef rd;
    rd.Initialize(a, b, ktVec2(1.0f, 2.0f));
    rd.collideConnected = true;
    rd.enableLimit = true;
    rd.lowerAngle = -0.5f;
    rd.upperAngle = 0.25f;
    rd.motorSpeed = 3.0f;
    rd.maxMotorTorque = 10.0f;
    ktJoint* joint = Create<ktJoint>(rd);
    // The dump names bodies and joints by these indices. They are set by hand, all different, so
    // that a swapped body or a wrong index shows in the text.
    a->m_islandIndex = 3;
    b->m_islandIndex = 7;
    joint->m_index = 2;

    // The limits, speed and torque are exact in binary, so fifteen decimals print without a
    // rounding tail. The anchors are (1, 2) less each body's position: (1, 0) for a at (0, 2) and
    // (-1, 0) for b at (2, 2).
    EXPECT_EQ(CaptureDump(joint),
              "  ktRevoluteJointDef jd;\n"
              "  jd.bodyA = bodies[3];\n"
              "  jd.bodyB = bodies[7];\n"
              "  jd.collideConnected = bool(1);\n"
              "  jd.localAnchorA.Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
              "  jd.localAnchorB.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);\n"
              "  jd.referenceAngle = 0.000000000000000e+00f;\n"
              "  jd.enableLimit = bool(1);\n"
              "  jd.lowerAngle = -5.000000000000000e-01f;\n"
              "  jd.upperAngle = 2.500000000000000e-01f;\n"
              "  jd.enableMotor = bool(0);\n"
              "  jd.motorSpeed = 3.000000000000000e+00f;\n"
              "  jd.maxMotorTorque = 1.000000000000000e+01f;\n"
              "  joints[2] = m_world->CreateJoint(&jd);\n");
}

TEST_F(JointFramework, GearDumpNamesTheCoupledJointsByIndex)
{
    ktRevoluteJointDef r1;
    r1.Initialize(ground, a, a->GetPosition());
    ktJoint* j1 = Create<ktJoint>(r1);
    ktRevoluteJointDef r2;
    r2.Initialize(ground, b, b->GetPosition());
    ktJoint* j2 = Create<ktJoint>(r2);
    ktGearJointDef gd;
    gd.joint1 = j1;
    gd.joint2 = j2;
    gd.bodyA = a; // as creators do: the world reads the definition's bodies
    gd.bodyB = b;
    gd.ratio = 2.0f;
    ktJoint* gear = Create<ktJoint>(gd);
    // The ground is body A of both coupled joints but not of the gear, so bodies[0] must not
    // appear in the gear's dump.
    ground->m_islandIndex = 0;
    a->m_islandIndex = 1;
    b->m_islandIndex = 2;
    j1->m_index = 4;
    j2->m_index = 5;
    gear->m_index = 6;

    EXPECT_EQ(CaptureDump(gear), "  ktGearJointDef jd;\n"
                                 "  jd.bodyA = bodies[1];\n"
                                 "  jd.bodyB = bodies[2];\n"
                                 "  jd.collideConnected = bool(0);\n"
                                 "  jd.joint1 = joints[4];\n"
                                 "  jd.joint2 = joints[5];\n"
                                 "  jd.ratio = 2.000000000000000e+00f;\n"
                                 "  joints[6] = m_world->CreateJoint(&jd);\n");
}

TEST_F(JointFramework, EveryKindDumpsItsDefinitionLines)
{
    struct DumpCase
    {
        std::function<ktJoint*()> create;
        const char* firstLine;
        // In the revolute and gear dumps, five lines are common: the declaration, two bodies,
        // collideConnected and the closing CreateJoint. The rest are the kind's own fields, so the
        // count must follow when a dump gains or loses a field.
        int lineCount;
        // A line special to the kind. It holds no body or joint index, since this test sets none.
        const char* ownLine;
    };
    const DumpCase cases[] = {
        {[&]
         {
             ktDistanceJointDef d;
             // The bodies' centres serve as anchors, which gives the dumped length of 2.
             d.Initialize(a, b, a->GetPosition(), b->GetPosition());
             return Create<ktJoint>(d);
         },
         "  ktDistanceJointDef jd;\n", 10, "  jd.length = 2.000000000000000e+00f;\n"},
        {[&]
         {
             ktPrismaticJointDef d;
             // The prismatic joint dumps its axis normalised: (2, 1) has length 2.236, giving
             // 0.894 and 0.447. The tail of digits is the nearest float written out.
             d.Initialize(a, b, a->GetPosition(), ktVec2(2.0f, 1.0f));
             return Create<ktJoint>(d);
         },
         "  ktPrismaticJointDef jd;\n", 15,
         "  jd.localAxisA.Set(8.944271802902222e-01f, 4.472135901451111e-01f);\n"},
        {[&]
         {
             ktPulleyJointDef d;
             d.Initialize(a, b, ktVec2(0.0f, 5.0f), ktVec2(2.0f, 5.0f), a->GetPosition(),
                          b->GetPosition(), 1.5f);
             return Create<ktJoint>(d);
         },
         "  ktPulleyJointDef jd;\n", 12, "  jd.ratio = 1.500000000000000e+00f;\n"},
        {[&]
         {
             ktWheelJointDef d;
             // The same axis as in the prismatic case, but the wheel joint dumps it as given, not
             // normalised.
             d.Initialize(a, b, b->GetPosition(), ktVec2(2.0f, 1.0f));
             return Create<ktJoint>(d);
         },
         "  ktWheelJointDef jd;\n", 13,
         "  jd.localAxisA.Set(2.000000000000000e+00f, 1.000000000000000e+00f);\n"},
        {[&]
         {
             ktWeldJointDef d;
             d.Initialize(a, b, a->GetPosition());
             d.frequencyHz = 4.0f;
             return Create<ktJoint>(d);
         },
         "  ktWeldJointDef jd;\n", 10, "  jd.frequencyHz = 4.000000000000000e+00f;\n"},
        {[&]
         {
             ktFrictionJointDef d;
             d.Initialize(a, b, a->GetPosition());
             d.maxTorque = 0.5f;
             return Create<ktJoint>(d);
         },
         "  ktFrictionJointDef jd;\n", 9, "  jd.maxTorque = 5.000000000000000e-01f;\n"},
        {[&]
         {
             ktRopeJointDef d;
             d.bodyA = a;
             d.bodyB = b;
             d.maxLength = 3.0f;
             return Create<ktJoint>(d);
         },
         "  ktRopeJointDef jd;\n", 8, "  jd.maxLength = 3.000000000000000e+00f;\n"},
        {[&]
         {
             // A mouse joint prints a notice in place of creation code, so that one line serves as
             // both first line and own line.
             ktMouseJointDef d;
             d.bodyA = a;
             d.bodyB = b;
             d.target = b->GetPosition();
             return Create<ktJoint>(d);
         },
         "Mouse joint dumping is not supported.\n", 1, "Mouse joint dumping is not supported.\n"},
    };
    for (const DumpCase& c : cases)
    {
        SCOPED_TRACE(c.firstLine);
        ktJoint* joint = c.create();
        std::string text = CaptureDump(joint);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the text begins with the line; otherwise the result is npos.
        EXPECT_EQ(text.rfind(c.firstLine, 0), 0u) << text;
        EXPECT_EQ(CountLines(text), c.lineCount) << text;
        EXPECT_NE(text.find(c.ownLine), std::string::npos) << text;
        world.DestroyJoint(joint);
    }
}
