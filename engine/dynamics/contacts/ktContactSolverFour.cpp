// Sections: lanes - friction - normal block - the iteration - position correction.
#include "ktContactSolverFour.h"

#include "../../foundation/ktSettings.h"
#include "../../foundation/ktTrig.h"

#include <new>

#if KT_CONTACT_SOLVER_FOUR

#include "../../foundation/ktTriplesx4.h"

#include <emmintrin.h>

namespace
{

// ----------------------------------------------------------------------------------------- lanes

typedef __m128 ktFloat4;

// The helpers below are forced inline: at -O2 the compiler keeps some of them as calls, which pass
// the lanes through memory and spill every register the kernels hold across them.

KT_FORCE_INLINE ktFloat4 ktNeg(ktFloat4 a)
{
    return _mm_xor_ps(a, _mm_set1_ps(-0.0f));
}

// mask ? a : b, bit for bit.
KT_FORCE_INLINE ktFloat4 ktSelect(ktFloat4 mask, ktFloat4 a, ktFloat4 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Four consecutive floats (or ints) at byte `offset` of four records, transposed: rows[k][l] is
// field k of record l. The shuffles move bits, so the block holds the records' values exactly.
KT_FORCE_INLINE void ktTransposeFields(const void* const records[4], size_t offset,
                                       ktFloat4 rows[4])
{
    rows[0] =
        _mm_loadu_ps(reinterpret_cast<const float*>(static_cast<const char*>(records[0]) + offset));
    rows[1] =
        _mm_loadu_ps(reinterpret_cast<const float*>(static_cast<const char*>(records[1]) + offset));
    rows[2] =
        _mm_loadu_ps(reinterpret_cast<const float*>(static_cast<const char*>(records[2]) + offset));
    rows[3] =
        _mm_loadu_ps(reinterpret_cast<const float*>(static_cast<const char*>(records[3]) + offset));
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
}

struct ktVec2x4
{
    ktFloat4 x, y;
};

// A body's velocity in four lanes.
struct ktBodyx4
{
    ktVec2x4 v;
    ktFloat4 w;
};

KT_FORCE_INLINE ktBodyx4 ktLoadBodies(const ktVelocity* velocities, const int index[4])
{
    ktBodyx4 b;
    ktLoadTriples(velocities, index, &b.v.x, &b.v.y, &b.w);
    return b;
}

KT_FORCE_INLINE void ktStoreBodies(const ktBodyx4& b, ktVelocity* velocities, const int index[4],
                                   int laneCount)
{
    // In lane order: lanes may share a body that does not move, whose last lane has the final
    // word, as in a scalar pass over them. Spelled out, so that the lanes stay in registers (the
    // compiler keeps a loop over them at -O2); padding lanes are not stored.
    if (laneCount == 4)
    {
        ktStoreTriples(b.v.x, b.v.y, b.w, velocities, index);
        return;
    }
    const ktTriplesx4 t = ktByLane(b.v.x, b.v.y, b.w);
    ktStoreLane(t, 0, velocities + index[0]);
    if (laneCount > 1)
    {
        ktStoreLane(t, 1, velocities + index[1]);
    }
    if (laneCount > 2)
    {
        ktStoreLane(t, 2, velocities + index[2]);
    }
}

// The lane-wise forms of ktCross(float, ktVec2), ktCross(ktVec2, ktVec2) and
// ktRelativeVelocity, with the scalar forms' operations in their order.
KT_FORCE_INLINE ktVec2x4 ktCross(ktFloat4 s, const ktVec2x4& a)
{
    return {_mm_mul_ps(ktNeg(s), a.y), _mm_mul_ps(s, a.x)};
}

KT_FORCE_INLINE ktFloat4 ktCross(const ktVec2x4& a, const ktVec2x4& b)
{
    return _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x));
}

KT_FORCE_INLINE ktVec2x4 ktRelativeVelocity(const ktBodyx4& A, const ktVec2x4& rA,
                                            const ktBodyx4& B, const ktVec2x4& rB)
{
    ktVec2x4 cB = ktCross(B.w, rB);
    ktVec2x4 cA = ktCross(A.w, rA);
    return {_mm_sub_ps(_mm_sub_ps(_mm_add_ps(B.v.x, cB.x), A.v.x), cA.x),
            _mm_sub_ps(_mm_sub_ps(_mm_add_ps(B.v.y, cB.y), A.v.y), cA.y)};
}

KT_FORCE_INLINE ktFloat4 ktDot(const ktVec2x4& a, const ktVec2x4& b)
{
    return _mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y));
}

KT_FORCE_INLINE ktVec2x4 ktScale(ktFloat4 s, const ktVec2x4& a)
{
    return {_mm_mul_ps(s, a.x), _mm_mul_ps(s, a.y)};
}

// The masses of the two bodies of each lane.
struct ktMassesx4
{
    ktFloat4 mA, iA, mB, iB;
};

// vA -= mA * P, wA -= iA * cross(rA, P); vB += mB * P, wB += iB * cross(rB, P).
KT_FORCE_INLINE void ktApplyImpulse(const ktMassesx4& m, const ktVec2x4& rA, const ktVec2x4& rB,
                                    const ktVec2x4& P, ktBodyx4* A, ktBodyx4* B)
{
    ktVec2x4 PA = ktScale(m.mA, P);
    A->v.x = _mm_sub_ps(A->v.x, PA.x);
    A->v.y = _mm_sub_ps(A->v.y, PA.y);
    A->w = _mm_sub_ps(A->w, _mm_mul_ps(m.iA, ktCross(rA, P)));
    ktVec2x4 PB = ktScale(m.mB, P);
    B->v.x = _mm_add_ps(B->v.x, PB.x);
    B->v.y = _mm_add_ps(B->v.y, PB.y);
    B->w = _mm_add_ps(B->w, _mm_mul_ps(m.iB, ktCross(rB, P)));
}

// The per-point data of point j of the four constraints.
struct ktPointx4
{
    ktVec2x4 rA, rB;
    ktFloat4 normalImpulse, tangentImpulse, normalMass, tangentMass, velocityBias;
};

KT_FORCE_INLINE ktPointx4 ktLoadPoint(const ktVelocityBlock::Point& b)
{
    ktPointx4 p;
    p.rA.x = _mm_load_ps(b.rAx);
    p.rA.y = _mm_load_ps(b.rAy);
    p.rB.x = _mm_load_ps(b.rBx);
    p.rB.y = _mm_load_ps(b.rBy);
    p.normalImpulse = _mm_load_ps(b.normalImpulse);
    p.tangentImpulse = _mm_load_ps(b.tangentImpulse);
    p.normalMass = _mm_load_ps(b.normalMass);
    p.tangentMass = _mm_load_ps(b.tangentMass);
    p.velocityBias = _mm_load_ps(b.velocityBias);
    return p;
}

KT_FORCE_INLINE void ktStoreImpulses(const ktPointx4& p, ktVelocityBlock::Point* b)
{
    _mm_store_ps(b->normalImpulse, p.normalImpulse);
    _mm_store_ps(b->tangentImpulse, p.tangentImpulse);
}

// -------------------------------------------------------------------------------------- friction

KT_FORCE_INLINE void ktSolveFriction(const ktMassesx4& m, const ktVec2x4& tangent,
                                     ktFloat4 tangentSpeed, ktFloat4 friction, ktPointx4* p,
                                     ktBodyx4* A, ktBodyx4* B)
{
    ktVec2x4 dv = ktRelativeVelocity(*A, p->rA, *B, p->rB);
    ktFloat4 vt = _mm_sub_ps(ktDot(dv, tangent), tangentSpeed);
    ktFloat4 lambda = _mm_mul_ps(p->tangentMass, ktNeg(vt));

    ktFloat4 maxFriction = _mm_mul_ps(friction, p->normalImpulse);
    ktFloat4 newImpulse = _mm_max_ps(
        ktNeg(maxFriction), _mm_min_ps(_mm_add_ps(p->tangentImpulse, lambda), maxFriction));
    lambda = _mm_sub_ps(newImpulse, p->tangentImpulse);
    p->tangentImpulse = newImpulse;

    ktApplyImpulse(m, p->rA, p->rB, ktScale(lambda, tangent), A, B);
}

// ---------------------------------------------------------------------------------- normal block

KT_FORCE_INLINE void ktSolveNormalBlock(const ktVelocityBlock& c, const ktMassesx4& m,
                                        const ktVec2x4& normal, ktPointx4* p1, ktPointx4* p2,
                                        ktBodyx4* A, ktBodyx4* B)
{
    ktFloat4 k11 = _mm_load_ps(c.k11);
    ktFloat4 k12 = _mm_load_ps(c.k12);
    ktFloat4 k21 = _mm_load_ps(c.k21);
    ktFloat4 k22 = _mm_load_ps(c.k22);
    ktFloat4 n11 = _mm_load_ps(c.n11);
    ktFloat4 n12 = _mm_load_ps(c.n12);
    ktFloat4 n21 = _mm_load_ps(c.n21);
    ktFloat4 n22 = _mm_load_ps(c.n22);

    ktFloat4 ax = p1->normalImpulse;
    ktFloat4 ay = p2->normalImpulse;

    ktFloat4 vn1 = ktDot(ktRelativeVelocity(*A, p1->rA, *B, p1->rB), normal);
    ktFloat4 vn2 = ktDot(ktRelativeVelocity(*A, p2->rA, *B, p2->rB), normal);

    // b = (vn - bias) - K a
    ktFloat4 bx = _mm_sub_ps(vn1, p1->velocityBias);
    ktFloat4 by = _mm_sub_ps(vn2, p2->velocityBias);
    bx = _mm_sub_ps(bx, _mm_add_ps(_mm_mul_ps(k11, ax), _mm_mul_ps(k21, ay)));
    by = _mm_sub_ps(by, _mm_add_ps(_mm_mul_ps(k12, ax), _mm_mul_ps(k22, ay)));

    const ktFloat4 zero = _mm_setzero_ps();

    // The four cases of the scalar solver; the first admissible one is taken.
    ktFloat4 x1x = ktNeg(_mm_add_ps(_mm_mul_ps(n11, bx), _mm_mul_ps(n21, by)));
    ktFloat4 x1y = ktNeg(_mm_add_ps(_mm_mul_ps(n12, bx), _mm_mul_ps(n22, by)));
    ktFloat4 case1 = _mm_and_ps(_mm_cmpge_ps(x1x, zero), _mm_cmpge_ps(x1y, zero));

    ktFloat4 x2x = _mm_mul_ps(ktNeg(p1->normalMass), bx);
    ktFloat4 case2 = _mm_and_ps(_mm_cmpge_ps(x2x, zero),
                                _mm_cmpge_ps(_mm_add_ps(_mm_mul_ps(k12, x2x), by), zero));

    ktFloat4 x3y = _mm_mul_ps(ktNeg(p2->normalMass), by);
    ktFloat4 case3 = _mm_and_ps(_mm_cmpge_ps(x3y, zero),
                                _mm_cmpge_ps(_mm_add_ps(_mm_mul_ps(k21, x3y), bx), zero));

    ktFloat4 case4 = _mm_and_ps(_mm_cmpge_ps(bx, zero), _mm_cmpge_ps(by, zero));

    ktFloat4 xx = ktSelect(case1, x1x, ktSelect(case2, x2x, zero));
    ktFloat4 xy = ktSelect(case1, x1y, ktSelect(case2, zero, ktSelect(case3, x3y, zero)));
    ktFloat4 solved = _mm_or_ps(_mm_or_ps(case1, case2), _mm_or_ps(case3, case4));

    ktFloat4 dx = _mm_sub_ps(xx, ax);
    ktFloat4 dy = _mm_sub_ps(xy, ay);
    ktVec2x4 P1 = ktScale(dx, normal);
    ktVec2x4 P2 = ktScale(dy, normal);
    ktVec2x4 P = {_mm_add_ps(P1.x, P2.x), _mm_add_ps(P1.y, P2.y)};

    ktBodyx4 newA, newB;
    ktVec2x4 PA = ktScale(m.mA, P);
    newA.v.x = _mm_sub_ps(A->v.x, PA.x);
    newA.v.y = _mm_sub_ps(A->v.y, PA.y);
    newA.w =
        _mm_sub_ps(A->w, _mm_mul_ps(m.iA, _mm_add_ps(ktCross(p1->rA, P1), ktCross(p2->rA, P2))));
    ktVec2x4 PB = ktScale(m.mB, P);
    newB.v.x = _mm_add_ps(B->v.x, PB.x);
    newB.v.y = _mm_add_ps(B->v.y, PB.y);
    newB.w =
        _mm_add_ps(B->w, _mm_mul_ps(m.iB, _mm_add_ps(ktCross(p1->rB, P1), ktCross(p2->rB, P2))));

    // With no admissible case (only through round-off) nothing is applied. Nearly always every
    // lane has one, and the new values need no selection.
    if (_mm_movemask_ps(solved) == 0xf)
    {
        *A = newA;
        *B = newB;
        p1->normalImpulse = xx;
        p2->normalImpulse = xy;
        return;
    }
    A->v.x = ktSelect(solved, newA.v.x, A->v.x);
    A->v.y = ktSelect(solved, newA.v.y, A->v.y);
    A->w = ktSelect(solved, newA.w, A->w);
    B->v.x = ktSelect(solved, newB.v.x, B->v.x);
    B->v.y = ktSelect(solved, newB.v.y, B->v.y);
    B->w = ktSelect(solved, newB.w, B->w);
    p1->normalImpulse = ktSelect(solved, xx, ax);
    p2->normalImpulse = ktSelect(solved, xy, ay);
}

// One normal point alone, as the scalar iteration solves a one-point constraint.
KT_FORCE_INLINE void ktSolveNormalOne(const ktMassesx4& m, const ktVec2x4& normal, ktPointx4* p,
                                      ktBodyx4* A, ktBodyx4* B)
{
    ktFloat4 vn = ktDot(ktRelativeVelocity(*A, p->rA, *B, p->rB), normal);
    ktFloat4 lambda = _mm_mul_ps(ktNeg(p->normalMass), _mm_sub_ps(vn, p->velocityBias));

    // Accumulated impulses may only push; max_ps(a, b) is a > b ? a : b, as ktMax.
    ktFloat4 newImpulse = _mm_max_ps(_mm_add_ps(p->normalImpulse, lambda), _mm_setzero_ps());
    lambda = _mm_sub_ps(newImpulse, p->normalImpulse);
    p->normalImpulse = newImpulse;

    ktApplyImpulse(m, p->rA, p->rB, ktScale(lambda, normal), A, B);
}

} // namespace

// ---------------------------------------------------------------------------------- the iteration

namespace
{
// Fields the pack moves four at a time: each run starts at the first field named.
typedef ktContactVelocityConstraint ktVC;
typedef ktVelocityConstraintPoint ktVCP;
static_assert(offsetof(ktVCP, rA) + 8 == offsetof(ktVCP, rB) &&
                  offsetof(ktVCP, normalImpulse) == offsetof(ktVCP, rB) + 8 &&
                  offsetof(ktVCP, tangentImpulse) == offsetof(ktVCP, normalImpulse) + 4 &&
                  offsetof(ktVCP, normalMass) == offsetof(ktVCP, tangentImpulse) + 4 &&
                  offsetof(ktVCP, tangentMass) == offsetof(ktVCP, normalMass) + 4,
              "a point's anchors, then its impulses and masses, four floats each");
static_assert(offsetof(ktVC, normalMass) == offsetof(ktVC, normal) + 8 &&
                  offsetof(ktVC, K) == offsetof(ktVC, normalMass) + 16 &&
                  offsetof(ktVC, indexA) == offsetof(ktVC, K) + 16 &&
                  offsetof(ktVC, indexB) == offsetof(ktVC, indexA) + 4 &&
                  offsetof(ktVC, invMassA) == offsetof(ktVC, indexB) + 4 &&
                  offsetof(ktVC, invMassB) == offsetof(ktVC, invMassA) + 4 &&
                  offsetof(ktVC, invIA) == offsetof(ktVC, invMassB) + 4 &&
                  offsetof(ktVC, invIB) == offsetof(ktVC, invIA) + 4 &&
                  offsetof(ktVC, friction) == offsetof(ktVC, invIB) + 4 &&
                  offsetof(ktVC, tangentSpeed) == offsetof(ktVC, friction) + 8 &&
                  offsetof(ktVC, pointCount) == offsetof(ktVC, tangentSpeed) + 4,
              "the normal, the block matrices, the slots, the masses and the friction in runs");

// What a padding lane packs: zeros, so that it computes finite values, which are never stored.
const ktContactVelocityConstraint kt_paddingConstraint = {};
} // namespace

void ktPackVelocityFour(ktContactVelocityConstraint* const c[4], int laneCount,
                        ktVelocityBlock* block)
{
    // The room may have held position blocks.
    block = new (block) ktVelocityBlock;
    const void* records[4];
    for (int l = 0; l < 4; ++l)
    {
        records[l] = l < laneCount ? c[l] : &kt_paddingConstraint;
    }
    const int pointCount = c[0]->pointCount;
    block->laneCount = laneCount;
    block->pointCount = pointCount;

    ktFloat4 rows[4];
    ktTransposeFields(records, offsetof(ktVC, invMassA), rows);
    _mm_store_ps(block->invMassA, rows[0]);
    _mm_store_ps(block->invMassB, rows[1]);
    _mm_store_ps(block->invIA, rows[2]);
    _mm_store_ps(block->invIB, rows[3]);
    ktTransposeFields(records, offsetof(ktVC, friction), rows);
    _mm_store_ps(block->friction, rows[0]);
    _mm_store_ps(block->tangentSpeed, rows[2]);
    for (int j = 0; j < pointCount; ++j)
    {
        const size_t point = offsetof(ktVC, points) + j * sizeof(ktVCP);
        ktVelocityBlock::Point& p = block->points[j];
        ktTransposeFields(records, point + offsetof(ktVCP, rA), rows);
        _mm_store_ps(p.rAx, rows[0]);
        _mm_store_ps(p.rAy, rows[1]);
        _mm_store_ps(p.rBx, rows[2]);
        _mm_store_ps(p.rBy, rows[3]);
        ktTransposeFields(records, point + offsetof(ktVCP, normalImpulse), rows);
        _mm_store_ps(p.normalImpulse, rows[0]);
        _mm_store_ps(p.tangentImpulse, rows[1]);
        _mm_store_ps(p.normalMass, rows[2]);
        _mm_store_ps(p.tangentMass, rows[3]);
        for (int l = 0; l < 4; ++l)
        {
            p.velocityBias[l] = static_cast<const ktVC*>(records[l])->points[j].velocityBias;
        }
    }
    ktTransposeFields(records, offsetof(ktVC, normal), rows);
    _mm_store_ps(block->normalX, rows[0]);
    _mm_store_ps(block->normalY, rows[1]);
    if (pointCount == 2)
    {
        // A one-point block ends before the matrices (see ktVelocityBlockSize).
        _mm_store_ps(block->n11, rows[2]);
        _mm_store_ps(block->n12, rows[3]);
        ktTransposeFields(records, offsetof(ktVC, normalMass) + 8, rows);
        _mm_store_ps(block->n21, rows[0]);
        _mm_store_ps(block->n22, rows[1]);
        _mm_store_ps(block->k11, rows[2]);
        _mm_store_ps(block->k12, rows[3]);
        ktTransposeFields(records, offsetof(ktVC, K) + 8, rows);
        _mm_store_ps(block->k21, rows[0]);
        _mm_store_ps(block->k22, rows[1]);
    }
    // Padding lanes work on lane 0's bodies.
    for (int l = 0; l < 4; ++l)
    {
        block->indexA[l] = c[l < laneCount ? l : 0]->indexA;
        block->indexB[l] = c[l < laneCount ? l : 0]->indexB;
    }
}

void ktUnpackImpulsesFour(const ktVelocityBlock& block, ktContactVelocityConstraint* const c[4])
{
    for (int l = 0; l < block.laneCount; ++l)
    {
        for (int j = 0; j < block.pointCount; ++j)
        {
            c[l]->points[j].normalImpulse = block.points[j].normalImpulse[l];
            c[l]->points[j].tangentImpulse = block.points[j].tangentImpulse[l];
        }
    }
}

namespace
{
// The iteration for one point count: a kernel per count keeps the one-point lanes free of the
// block solver's registers.
template <int pointCount>
KT_FORCE_INLINE void ktSolveVelocityLanes(ktVelocityBlock* c, ktVelocity* velocities)
{
    ktMassesx4 m;
    m.mA = _mm_load_ps(c->invMassA);
    m.iA = _mm_load_ps(c->invIA);
    m.mB = _mm_load_ps(c->invMassB);
    m.iB = _mm_load_ps(c->invIB);

    ktVec2x4 normal;
    normal.x = _mm_load_ps(c->normalX);
    normal.y = _mm_load_ps(c->normalY);
    ktVec2x4 tangent = {normal.y, ktNeg(normal.x)};
    ktFloat4 friction = _mm_load_ps(c->friction);
    ktFloat4 tangentSpeed = _mm_load_ps(c->tangentSpeed);

    ktBodyx4 A = ktLoadBodies(velocities, c->indexA);
    ktBodyx4 B = ktLoadBodies(velocities, c->indexB);

    // Friction first, then the normal, as in the scalar iteration.
    ktPointx4 p1 = ktLoadPoint(c->points[0]);
    ktSolveFriction(m, tangent, tangentSpeed, friction, &p1, &A, &B);
    if (pointCount == 2)
    {
        ktPointx4 p2 = ktLoadPoint(c->points[1]);
        ktSolveFriction(m, tangent, tangentSpeed, friction, &p2, &A, &B);
        ktSolveNormalBlock(*c, m, normal, &p1, &p2, &A, &B);
        ktStoreImpulses(p2, c->points + 1);
    }
    else
    {
        ktSolveNormalOne(m, normal, &p1, &A, &B);
    }
    ktStoreImpulses(p1, c->points + 0);

    ktStoreBodies(A, velocities, c->indexA, c->laneCount);
    ktStoreBodies(B, velocities, c->indexB, c->laneCount);
}
} // namespace

void ktSolveVelocityFour(ktVelocityBlock* block, ktVelocity* velocities)
{
    if (block->pointCount == 2)
    {
        ktSolveVelocityLanes<2>(block, velocities);
    }
    else
    {
        ktSolveVelocityLanes<1>(block, velocities);
    }
}

// ---------------------------------------------------------------------------- position correction

namespace
{

// A body's pose in four lanes: centre of mass, angle and the rotation at that angle.
struct ktPosex4
{
    ktVec2x4 c;
    ktFloat4 a;
    ktFloat4 qs, qc;
};

// The centres and angles of the lanes' bodies; the rotations come with ktRotate.
KT_FORCE_INLINE ktPosex4 ktLoadPose(const ktPosition* positions, const int index[4])
{
    ktPosex4 pose;
    ktLoadTriples(positions, index, &pose.c.x, &pose.c.y, &pose.a);
    return pose;
}

// The lanes' rotations, the bits ktRotation::Set gives (ktSinCosFour's). The solver's rotation
// cache is left out: in a position pass nearly every lookup missed (the previous point or
// constraint turned the body), and the cache only ever holds what ktRotation::Set gives, so an
// entry this pass does not refresh stays true for the angle it names.
KT_FORCE_INLINE void ktRotate(ktPosex4* pose)
{
    alignas(16) float a[4], s[4], c[4];
    _mm_store_ps(a, pose->a);
    ktSinCosFour(a, s, c);
    pose->qs = _mm_load_ps(s);
    pose->qc = _mm_load_ps(c);
}

// ktRotate of both bodies' lanes, in one call.
KT_FORCE_INLINE void ktRotateBoth(ktPosex4* A, ktPosex4* B)
{
    alignas(16) float a[8], s[8], c[8];
    _mm_store_ps(a, A->a);
    _mm_store_ps(a + 4, B->a);
    ktSinCosEight(a, s, c);
    A->qs = _mm_load_ps(s);
    A->qc = _mm_load_ps(c);
    B->qs = _mm_load_ps(s + 4);
    B->qc = _mm_load_ps(c + 4);
}

// ktMul(q, v) and ktMul(xf, v) with xf.p = c - ktMul(q, localCenter), as the scalar pass builds
// the transform.
KT_FORCE_INLINE ktVec2x4 ktRotateVector(const ktPosex4& pose, const ktVec2x4& v)
{
    return {_mm_sub_ps(_mm_mul_ps(pose.qc, v.x), _mm_mul_ps(pose.qs, v.y)),
            _mm_add_ps(_mm_mul_ps(pose.qs, v.x), _mm_mul_ps(pose.qc, v.y))};
}

KT_FORCE_INLINE ktVec2x4 ktTransformPoint(const ktPosex4& pose, const ktVec2x4& localCenter,
                                          const ktVec2x4& v)
{
    ktVec2x4 offset = ktRotateVector(pose, localCenter);
    ktVec2x4 p = {_mm_sub_ps(pose.c.x, offset.x), _mm_sub_ps(pose.c.y, offset.y)};
    ktVec2x4 r = ktRotateVector(pose, v);
    return {_mm_add_ps(r.x, p.x), _mm_add_ps(r.y, p.y)};
}

// Whether localCenter and v are +0 (bit patterns of zero) in every lane. Then
// ktTransformPoint(pose, localCenter, v) is the pose's ktCentre in every lane whose angle is
// finite, whatever its rotation: every product with them is a zero, and c - zero + zero is c + 0 (c
// itself, or +0 for either zero) for any finite rotation, which a finite angle has. Circles centred
// on their body's centre of mass are such: their position pass then needs no sine or cosine.
KT_FORCE_INLINE bool ktZeroBits(const ktVec2x4& localCenter, const ktVec2x4& v)
{
    __m128i bits =
        _mm_or_si128(_mm_or_si128(_mm_castps_si128(localCenter.x), _mm_castps_si128(localCenter.y)),
                     _mm_or_si128(_mm_castps_si128(v.x), _mm_castps_si128(v.y)));
    __m128i zero = _mm_cmpeq_epi32(bits, _mm_setzero_si128());
    return _mm_movemask_ps(_mm_castsi128_ps(zero)) == 0xf;
}

// Whether the angle is finite in every lane.
KT_FORCE_INLINE bool ktFinite(ktFloat4 angle)
{
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    __m128i infinite = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(angle), exponent), exponent);
    return _mm_movemask_ps(_mm_castsi128_ps(infinite)) == 0;
}

// The centre of mass as ktTransformPoint gives it for a turn-free point (see ktZeroBits).
KT_FORCE_INLINE ktVec2x4 ktCentre(const ktPosex4& pose)
{
    return {_mm_add_ps(pose.c.x, _mm_setzero_ps()), _mm_add_ps(pose.c.y, _mm_setzero_ps())};
}

// Lane l's poses of A and B, unless the lane is skipped.
KT_FORCE_INLINE void ktStorePoses(const ktTriplesx4& a, const ktTriplesx4& b, int l,
                                  const bool skip[4], ktPosition* positions, const int indexA[4],
                                  const int indexB[4])
{
    if (skip[l] == false)
    {
        ktStoreLane(a, l, positions + indexA[l]);
        ktStoreLane(b, l, positions + indexB[l]);
    }
}

// ktVec2::Normalize: a vector shorter than kt_epsilon (not NaN) is left as it is.
KT_FORCE_INLINE ktVec2x4 ktNormalize(const ktVec2x4& v)
{
    ktFloat4 length = _mm_sqrt_ps(ktDot(v, v));
    ktFloat4 scaled = _mm_cmpnlt_ps(length, _mm_set1_ps(kt_epsilon));
    ktFloat4 invLength = _mm_div_ps(_mm_set1_ps(1.0f), length);
    return {ktSelect(scaled, _mm_mul_ps(v.x, invLength), v.x),
            ktSelect(scaled, _mm_mul_ps(v.y, invLength), v.y)};
}

} // namespace

ktPositionBlock* ktPackPositionFour(const ktContactPositionConstraint* const c[4], int laneCount,
                                    void* memory)
{
    ktPositionBlock* block = new (memory) ktPositionBlock;
    block->laneCount = laneCount;
    block->pointCount = c[0]->pointCount;
    block->type = c[0]->type;
    ktAssert(block->type != ktManifold::e_circles || block->pointCount == 1,
             "a circles manifold has one point");
    for (int l = 0; l < 4; ++l)
    {
        const ktContactPositionConstraint& k = *c[l];
        block->indexA[l] = k.indexA;
        block->indexB[l] = k.indexB;
        block->island[l] = k.island;
        block->invMassA[l] = k.invMassA;
        block->invIA[l] = k.invIA;
        block->invMassB[l] = k.invMassB;
        block->invIB[l] = k.invIB;
        block->localCenterAx[l] = k.localCenterA.x;
        block->localCenterAy[l] = k.localCenterA.y;
        block->localCenterBx[l] = k.localCenterB.x;
        block->localCenterBy[l] = k.localCenterB.y;
        block->localNormalX[l] = k.localNormal.x;
        block->localNormalY[l] = k.localNormal.y;
        block->localPointX[l] = k.localPoint.x;
        block->localPointY[l] = k.localPoint.y;
        block->radiusA[l] = k.radiusA;
        block->radiusB[l] = k.radiusB;
        for (int j = 0; j < block->pointCount; ++j)
        {
            block->points[j].x[l] = k.localPoints[j].x;
            block->points[j].y[l] = k.localPoints[j].y;
        }
    }
    bool oneIsland = c[1]->island == c[0]->island && c[2]->island == c[0]->island &&
                     c[3]->island == c[0]->island;
    block->flags = oneIsland ? ktPositionBlock::e_oneIsland : 0;
    if (block->type == ktManifold::e_circles)
    {
        ktVec2x4 localCenterA = {_mm_load_ps(block->localCenterAx),
                                 _mm_load_ps(block->localCenterAy)};
        ktVec2x4 localPoint = {_mm_load_ps(block->localPointX), _mm_load_ps(block->localPointY)};
        ktVec2x4 localCenterB = {_mm_load_ps(block->localCenterBx),
                                 _mm_load_ps(block->localCenterBy)};
        ktVec2x4 clipLocal = {_mm_load_ps(block->points[0].x), _mm_load_ps(block->points[0].y)};
        block->flags |= ktZeroBits(localCenterA, localPoint) ? ktPositionBlock::e_zeroPointsA : 0;
        block->flags |= ktZeroBits(localCenterB, clipLocal) ? ktPositionBlock::e_zeroPointsB : 0;
    }
    return block;
}

namespace
{
// The pass for one manifold type and point count: a kernel for each keeps every one free of the
// others' fields and registers.
template <ktManifold::Type type, int pointCount>
void ktSolvePositionLanes(const ktPositionBlock& c, const bool skip[4], ktPosition* positions,
                          float baumgarte, float separations[2][4])
{
    const int* indexA = c.indexA;
    const int* indexB = c.indexB;

    // The block's fields are loaded where they are used, so that the lanes of those a path does
    // not use take no registers.
    auto localCenterA = [&c]() -> ktVec2x4 {
        return {_mm_load_ps(c.localCenterAx), _mm_load_ps(c.localCenterAy)};
    };
    auto localCenterB = [&c]() -> ktVec2x4 {
        return {_mm_load_ps(c.localCenterBx), _mm_load_ps(c.localCenterBy)};
    };
    auto localNormal = [&c]() -> ktVec2x4 {
        return {_mm_load_ps(c.localNormalX), _mm_load_ps(c.localNormalY)};
    };
    auto localPoint = [&c]() -> ktVec2x4 {
        return {_mm_load_ps(c.localPointX), _mm_load_ps(c.localPointY)};
    };

    ktPosex4 A = ktLoadPose(positions, indexA);
    ktPosex4 B = ktLoadPose(positions, indexB);

    const ktFloat4 zero = _mm_setzero_ps();
    for (int j = 0; j < pointCount; ++j)
    {
        ktVec2x4 clipLocal = {_mm_load_ps(c.points[j].x), _mm_load_ps(c.points[j].y)};
        constexpr bool circles = type == ktManifold::e_circles;
        bool turnFreeA =
            circles && (c.flags & ktPositionBlock::e_zeroPointsA) != 0 && ktFinite(A.a);
        bool turnFreeB =
            circles && (c.flags & ktPositionBlock::e_zeroPointsB) != 0 && ktFinite(B.a);

        if (turnFreeA || turnFreeB)
        {
            if (turnFreeA == false)
            {
                ktRotate(&A);
            }
            if (turnFreeB == false)
            {
                ktRotate(&B);
            }
        }
        else
        {
            ktRotateBoth(&A, &B);
        }

        ktVec2x4 normal, point;
        ktFloat4 separation;
        if (circles)
        {
            static_assert(circles == false || pointCount == 1, "a circles manifold has one point");
            ktVec2x4 pointA =
                turnFreeA ? ktCentre(A) : ktTransformPoint(A, localCenterA(), localPoint());
            ktVec2x4 pointB =
                turnFreeB ? ktCentre(B) : ktTransformPoint(B, localCenterB(), clipLocal);
            ktVec2x4 gap = {_mm_sub_ps(pointB.x, pointA.x), _mm_sub_ps(pointB.y, pointA.y)};
            normal = ktNormalize(gap);
            const ktFloat4 half = _mm_set1_ps(0.5f);
            point = {_mm_mul_ps(half, _mm_add_ps(pointA.x, pointB.x)),
                     _mm_mul_ps(half, _mm_add_ps(pointA.y, pointB.y))};
            separation = _mm_sub_ps(_mm_sub_ps(ktDot(gap, normal), _mm_load_ps(c.radiusA)),
                                    _mm_load_ps(c.radiusB));
        }
        else
        {
            constexpr bool faceA = type == ktManifold::e_faceA;
            ktVec2x4 planePoint;
            if (faceA)
            {
                normal = ktRotateVector(A, localNormal());
                planePoint = ktTransformPoint(A, localCenterA(), localPoint());
                point = ktTransformPoint(B, localCenterB(), clipLocal);
            }
            else
            {
                normal = ktRotateVector(B, localNormal());
                planePoint = ktTransformPoint(B, localCenterB(), localPoint());
                point = ktTransformPoint(A, localCenterA(), clipLocal);
            }
            ktVec2x4 gap = {_mm_sub_ps(point.x, planePoint.x), _mm_sub_ps(point.y, planePoint.y)};
            separation = _mm_sub_ps(_mm_sub_ps(ktDot(gap, normal), _mm_load_ps(c.radiusA)),
                                    _mm_load_ps(c.radiusB));
            if (faceA == false)
            {
                // Point the normal from A to B.
                normal = {ktNeg(normal.x), ktNeg(normal.y)};
            }
        }
        _mm_storeu_ps(separations[j], separation);

        ktVec2x4 rA = {_mm_sub_ps(point.x, A.c.x), _mm_sub_ps(point.y, A.c.y)};
        ktVec2x4 rB = {_mm_sub_ps(point.x, B.c.x), _mm_sub_ps(point.y, B.c.y)};

        ktFloat4 C =
            _mm_max_ps(_mm_set1_ps(-kt_maxLinearCorrection),
                       _mm_min_ps(_mm_mul_ps(_mm_set1_ps(baumgarte),
                                             _mm_add_ps(separation, _mm_set1_ps(kt_linearSlop))),
                                  zero));

        ktFloat4 mA = _mm_load_ps(c.invMassA);
        ktFloat4 iA = _mm_load_ps(c.invIA);
        ktFloat4 mB = _mm_load_ps(c.invMassB);
        ktFloat4 iB = _mm_load_ps(c.invIB);
        ktFloat4 rnA = ktCross(rA, normal);
        ktFloat4 rnB = ktCross(rB, normal);
        ktFloat4 K =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(mA, mB), _mm_mul_ps(_mm_mul_ps(iA, rnA), rnA)),
                       _mm_mul_ps(_mm_mul_ps(iB, rnB), rnB));
        // The scalar pass divides only where K > 0; a lane with K <= 0 gets no impulse, and its
        // quotient, whatever it is, is discarded.
        ktFloat4 impulse = ktSelect(_mm_cmpgt_ps(K, zero), _mm_div_ps(ktNeg(C), K), zero);

        ktVec2x4 P = ktScale(impulse, normal);
        ktVec2x4 PA = ktScale(mA, P);
        A.c.x = _mm_sub_ps(A.c.x, PA.x);
        A.c.y = _mm_sub_ps(A.c.y, PA.y);
        A.a = _mm_sub_ps(A.a, _mm_mul_ps(iA, ktCross(rA, P)));
        ktVec2x4 PB = ktScale(mB, P);
        B.c.x = _mm_add_ps(B.c.x, PB.x);
        B.c.y = _mm_add_ps(B.c.y, PB.y);
        B.a = _mm_add_ps(B.a, _mm_mul_ps(iB, ktCross(rB, P)));
    }

    if (pointCount == 1)
    {
        _mm_storeu_ps(separations[1], _mm_loadu_ps(separations[0]));
    }

    // Lane by lane, A then B, as a scalar pass leaves a body that lanes share; spelled out, so
    // that the lanes stay in registers.
    const ktTriplesx4 a = ktByLane(A.c.x, A.c.y, A.a);
    const ktTriplesx4 b = ktByLane(B.c.x, B.c.y, B.a);
    ktStorePoses(a, b, 0, skip, positions, indexA, indexB);
    ktStorePoses(a, b, 1, skip, positions, indexA, indexB);
    ktStorePoses(a, b, 2, skip, positions, indexA, indexB);
    ktStorePoses(a, b, 3, skip, positions, indexA, indexB);
}
} // namespace

void ktSolvePositionFour(const ktPositionBlock& c, const bool skip[4], ktPosition* positions,
                         float baumgarte, float separations[2][4])
{
    // Called through a table, the kernels stay apart: inlined side by side into one function,
    // their common loads were hoisted ahead of the choice and kept in spilled registers. A
    // circles manifold has one point.
    typedef void (*Kernel)(const ktPositionBlock&, const bool*, ktPosition*, float, float[2][4]);
    static const Kernel kernels[3][2] = {{ktSolvePositionLanes<ktManifold::e_circles, 1>,
                                          ktSolvePositionLanes<ktManifold::e_circles, 1>},
                                         {ktSolvePositionLanes<ktManifold::e_faceA, 1>,
                                          ktSolvePositionLanes<ktManifold::e_faceA, 2>},
                                         {ktSolvePositionLanes<ktManifold::e_faceB, 1>,
                                          ktSolvePositionLanes<ktManifold::e_faceB, 2>}};
    kernels[c.type][c.pointCount - 1](c, skip, positions, baumgarte, separations);
}

#endif
