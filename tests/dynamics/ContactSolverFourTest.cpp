// The four-lane velocity iteration and position pass (on packed blocks) against the scalar ones,
// constraint by constraint: on seeded random one- and two-point constraints they must give the
// scalar bits in every lane, through every case of the block solver and every manifold type, also
// when lanes share a body that does not move (the colour order groups contacts on one ground
// together), and in groups of fewer than four, whose padding lanes must leave every body and
// constraint alone.
#include "dynamics/contacts/ktContactSolver.h"
#include "dynamics/contacts/ktContactSolverFour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#if KT_CONTACT_SOLVER_FOUR

namespace
{

class Random
{
public:
    explicit Random(uint32_t seed) : m_rng(seed) {}
    float Uniform(float lo, float hi)
    {
        return lo + (hi - lo) * std::uniform_real_distribution<float>(0.0f, 1.0f)(m_rng);
    }
    bool Chance(float p) { return Uniform(0.0f, 1.0f) < p; }

private:
    std::mt19937 m_rng;
};

// Body slots of a trial: two per lane, and one more for a body without mass that lanes share.
constexpr int kSlots = 9;
constexpr int kSharedFixedSlot = 8;

ktContactVelocityConstraint RandomConstraint(Random* r, int indexA, int indexB, int pointCount)
{
    ktContactVelocityConstraint vc;
    std::memset(&vc, 0, sizeof vc);
    float angle = r->Uniform(-3.2f, 3.2f);
    vc.normal.Set(std::cos(angle), std::sin(angle));
    vc.indexA = indexA;
    vc.indexB = indexB;
    // A static side now and then: zero mass and inertia.
    bool staticA = r->Chance(0.2f);
    vc.invMassA = staticA ? 0.0f : r->Uniform(0.1f, 2.0f);
    vc.invIA = staticA ? 0.0f : r->Uniform(0.1f, 6.0f);
    if (staticA && r->Chance(0.5f))
    {
        vc.indexA = kSharedFixedSlot;
    }
    vc.invMassB = r->Uniform(0.1f, 2.0f);
    vc.invIB = r->Uniform(0.1f, 6.0f);
    vc.friction = r->Uniform(0.0f, 1.0f);
    vc.restitution = 0.0f;
    vc.tangentSpeed = r->Chance(0.2f) ? r->Uniform(-2.0f, 2.0f) : 0.0f;
    vc.pointCount = pointCount;
    for (ktVelocityConstraintPoint& p : vc.points)
    {
        p.rA.Set(r->Uniform(-1.0f, 1.0f), r->Uniform(-1.0f, 1.0f));
        p.rB.Set(r->Uniform(-1.0f, 1.0f), r->Uniform(-1.0f, 1.0f));
        p.normalImpulse = r->Chance(0.3f) ? 0.0f : r->Uniform(0.0f, 3.0f);
        p.tangentImpulse = r->Uniform(-1.0f, 1.0f);
        p.normalMass = r->Uniform(0.05f, 2.0f);
        p.tangentMass = r->Uniform(0.05f, 2.0f);
        p.velocityBias = r->Chance(0.3f) ? r->Uniform(0.0f, 2.0f) : 0.0f;
    }
    // K symmetric positive definite-ish, normalMass its inverse, as the initialisation builds them;
    // round-off and the odd skewed matrix make the other cases of the block solver happen too.
    float k11 = r->Uniform(0.5f, 4.0f), k22 = r->Uniform(0.5f, 4.0f);
    float k12 = r->Uniform(-0.9f, 0.9f) * std::sqrt(k11 * k22);
    vc.K.col1.Set(k11, k12);
    vc.K.col2.Set(k12, k22);
    vc.normalMass = vc.K.GetInverse();
    if (r->Chance(0.1f))
    {
        vc.normalMass.col1.y = r->Uniform(-3.0f, 3.0f);
    }
    return vc;
}

TEST(ContactSolverFour, GivesTheScalarBitsInEveryLane)
{
    Random r(424242u);
    int caseCount[4] = {0, 0, 0, 0}; // both points push, only the first, only the second, neither
    int onePointCount[2] = {0, 0};   // one point: pushing, not
    for (int trial = 0; trial < 4000; ++trial)
    {
        const int pointCount = trial % 4 == 3 ? 1 : 2;
        // Mostly full groups; now and then one, two or three lanes and padding.
        const int laneCount = trial % 7 == 6 ? 1 + trial / 7 % 3 : 4;
        ktVelocity velocities[kSlots];
        for (ktVelocity& v : velocities)
        {
            v.v.Set(r.Uniform(-5.0f, 5.0f), r.Uniform(-5.0f, 5.0f));
            v.w = r.Uniform(-5.0f, 5.0f);
        }
        ktContactVelocityConstraint lanes[4];
        for (int l = 0; l < 4; ++l)
        {
            lanes[l] = RandomConstraint(&r, 2 * l, 2 * l + 1, pointCount);
        }

        ktVelocity scalarVelocities[kSlots];
        std::memcpy(scalarVelocities, velocities, sizeof velocities);
        ktContactVelocityConstraint scalarLanes[4];
        std::memcpy(scalarLanes, lanes, sizeof lanes);

        // Padding lanes repeat lane 0, as the solver lays them out.
        ktContactVelocityConstraint* const four[4] = {lanes + 0, lanes + (laneCount > 1 ? 1 : 0),
                                                      lanes + (laneCount > 2 ? 2 : 0),
                                                      lanes + (laneCount > 3 ? 3 : 0)};
        ktVelocityBlock block;
        ktPackVelocityFour(four, laneCount, &block);
        for (int iteration = 0; iteration < 3; ++iteration)
        {
            ktSolveVelocityFour(&block, velocities);
            for (int l = 0; l < laneCount; ++l)
            {
                ktSolveVelocityOne(scalarLanes + l, scalarVelocities);
            }
        }
        ktUnpackImpulsesFour(block, four);

        ASSERT_EQ(0, std::memcmp(velocities, scalarVelocities, sizeof velocities))
            << "trial " << trial;
        for (int l = 0; l < 4; ++l)
        {
            ASSERT_EQ(0,
                      std::memcmp(lanes[l].points, scalarLanes[l].points, sizeof lanes[l].points))
                << "trial " << trial << " lane " << l;
            if (l >= laneCount)
            {
                continue;
            }
            float n1 = lanes[l].points[0].normalImpulse;
            float n2 = lanes[l].points[1].normalImpulse;
            if (pointCount == 1)
            {
                ++onePointCount[n1 > 0.0f ? 0 : 1];
                continue;
            }
            ++caseCount[n1 > 0.0f ? (n2 > 0.0f ? 0 : 1) : (n2 > 0.0f ? 2 : 3)];
        }
    }
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_GT(caseCount[c], 50) << "case " << c << " barely exercised";
    }
    EXPECT_GT(onePointCount[0], 200) << "one point: too few pushing lanes";
    EXPECT_GT(onePointCount[1], 200) << "one point: too few separating lanes";
}

// For circles, `zeros` says per side (bits 0-1 side A, bits 2-3 side B) which of the body's
// centre of mass (bit 0) and the circle's centre (bit 1) are at the body's origin: a circle whose
// both are (as most circles) is passed without its body's rotation, the others not.
ktContactPositionConstraint RandomPositionConstraint(Random* r, int indexA, int indexB,
                                                     ktManifold::Type type, int pointCount,
                                                     int zeros)
{
    ktContactPositionConstraint pc;
    std::memset(&pc, 0, sizeof pc);
    pc.indexA = indexA;
    pc.indexB = indexB;
    bool staticA = r->Chance(0.2f);
    pc.invMassA = staticA ? 0.0f : r->Uniform(0.1f, 2.0f);
    pc.invIA = staticA ? 0.0f : r->Uniform(0.1f, 6.0f);
    if (staticA && r->Chance(0.5f))
    {
        pc.indexA = kSharedFixedSlot;
    }
    pc.invMassB = r->Uniform(0.1f, 2.0f);
    pc.invIB = r->Uniform(0.1f, 6.0f);
    pc.localCenterA.Set(r->Uniform(-0.5f, 0.5f), r->Uniform(-0.5f, 0.5f));
    pc.localCenterB.Set(r->Uniform(-0.5f, 0.5f), r->Uniform(-0.5f, 0.5f));
    float angle = r->Uniform(-3.2f, 3.2f);
    pc.localNormal.Set(std::cos(angle), std::sin(angle));
    pc.localPoint.Set(r->Uniform(-1.0f, 1.0f), r->Uniform(-1.0f, 1.0f));
    for (ktVec2& p : pc.localPoints)
    {
        p.Set(r->Uniform(-1.0f, 1.0f), r->Uniform(-1.0f, 1.0f));
    }
    if (type == ktManifold::e_circles)
    {
        // Now and then a -0, which must not count as the origin.
        auto origin = [r]() { return ktVec2(r->Chance(0.05f) ? -0.0f : 0.0f, 0.0f); };
        if (zeros & 1)
        {
            pc.localCenterA = origin();
        }
        if (zeros & 2)
        {
            pc.localPoint = origin();
        }
        if (zeros & 4)
        {
            pc.localCenterB = origin();
        }
        if (zeros & 8)
        {
            pc.localPoints[0] = origin();
        }
    }
    pc.type = type;
    pc.radiusA = r->Chance(0.5f) ? 0.01f : 0.0f;
    pc.radiusB = type == ktManifold::e_circles ? r->Uniform(0.5f, 1.5f) : 0.01f;
    pc.pointCount = pointCount;
    return pc;
}

TEST(ContactSolverFour, PositionPassGivesTheScalarBitsInEveryLane)
{
    // Every manifold type with every point count it has.
    const struct
    {
        ktManifold::Type type;
        int pointCount;
    } kinds[] = {{ktManifold::e_faceA, 2},
                 {ktManifold::e_faceB, 2},
                 {ktManifold::e_faceA, 1},
                 {ktManifold::e_faceB, 1},
                 {ktManifold::e_circles, 1}};
    Random r(777u);
    int corrected[5] = {};
    for (int trial = 0; trial < 5000; ++trial)
    {
        const int kind = trial % 5;
        ktManifold::Type type = kinds[kind].type;
        ktPosition positions[kSlots];
        ktBodyRotation rotations[kSlots];
        for (int i = 0; i < kSlots; ++i)
        {
            positions[i].c.Set(r.Uniform(-2.0f, 2.0f), r.Uniform(-2.0f, 2.0f));
            // Centres on a zero of either sign, where a centred circle's point is +0.
            if (r.Chance(0.05f))
            {
                positions[i].c.x = r.Chance(0.5f) ? -0.0f : 0.0f;
            }
            positions[i].a = r.Uniform(-4.0f, 4.0f);
            // Entries as the cache keeps them: an angle and its rotation.
            float cached = r.Chance(0.5f) ? positions[i].a : 12345.0f;
            std::memcpy(&rotations[i].angleBits, &cached, sizeof cached);
            rotations[i].q.Set(cached);
        }
        // Mostly full groups; now and then one, two or three lanes and padding, which repeats
        // lane 0 and is always skipped.
        const int laneCount = trial % 7 == 6 ? 1 + trial / 7 % 3 : 4;
        ktContactPositionConstraint lanes[4];
        bool skip[4];
        for (int l = 0; l < 4; ++l)
        {
            lanes[l] = RandomPositionConstraint(&r, 2 * l, 2 * l + 1, type, kinds[kind].pointCount,
                                                trial / 5 % 16);
            skip[l] = l >= laneCount || r.Chance(0.15f);
        }

        ktPosition scalarPositions[kSlots];
        std::memcpy(scalarPositions, positions, sizeof positions);
        ktBodyRotation scalarRotations[kSlots];
        std::memcpy(scalarRotations, rotations, sizeof rotations);

        const ktContactPositionConstraint* const four[4] = {
            lanes + 0, lanes + (laneCount > 1 ? 1 : 0), lanes + (laneCount > 2 ? 2 : 0),
            lanes + (laneCount > 3 ? 3 : 0)};
        alignas(16) unsigned char room[sizeof(ktPositionBlock)];
        const ktPositionBlock* block = ktPackPositionFour(four, laneCount, room);
        float separations[2][4];
        ktSolvePositionFour(*block, skip, positions, 0.2f, separations);
        for (int l = 0; l < 4; ++l)
        {
            if (skip[l])
            {
                continue;
            }
            float scalarMin = 0.0f;
            ktSolvePositionOne(lanes + l, scalarPositions, scalarRotations, 0.2f, -1, -1,
                               &scalarMin);
            float wideMin = ktMin(ktMin(0.0f, separations[0][l]), separations[1][l]);
            ASSERT_EQ(0, std::memcmp(&scalarMin, &wideMin, sizeof wideMin))
                << "trial " << trial << " lane " << l;
            corrected[kind] += scalarMin < -kt_linearSlop ? 1 : 0;
        }
        ASSERT_EQ(0, std::memcmp(positions, scalarPositions, sizeof positions))
            << "trial " << trial;
    }
    for (int kind = 0; kind < 5; ++kind)
    {
        EXPECT_GT(corrected[kind], 400) << "kind " << kind << ": too few lanes needed a correction";
    }
}

} // namespace

#endif
