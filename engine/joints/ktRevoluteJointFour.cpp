#include "ktRevoluteJointFour.h"

#if KT_REVOLUTE_JOINT_FOUR

#include "../foundation/ktSettings.h"
#include "../foundation/ktTrig.h"
#include "../foundation/ktTriplesx4.h"

#include <emmintrin.h>

namespace
{

// A body's velocity components in the four lanes.
struct Velocities
{
    __m128 vx, vy, w;
};

KT_FORCE_INLINE Velocities Gather(const ktVelocity* velocities, const int index[4])
{
    Velocities lanes;
    ktLoadTriples(velocities, index, &lanes.vx, &lanes.vy, &lanes.w);
    return lanes;
}

KT_FORCE_INLINE void Scatter(const Velocities& lanes, ktVelocity* velocities, const int index[4])
{
    ktStoreTriples(lanes.vx, lanes.vy, lanes.w, velocities, index);
}

// Side `side` of the lanes: taken from the group that kept it, or gathered.
KT_FORCE_INLINE Velocities LoadSide(const ktRevoluteJointFour* four, int side, const int index[4],
                                    const ktVelocity* velocities)
{
    const ktRevoluteJointFour::Kept* from = four->from[side];
    if (from != nullptr)
    {
        return {_mm_load_ps(from->vx), _mm_load_ps(from->vy), _mm_load_ps(from->w)};
    }
    return Gather(velocities, index);
}

// Side `side` of the lanes: kept for a later group, or written back.
KT_FORCE_INLINE void StoreSide(const Velocities& lanes, ktRevoluteJointFour* four, int side,
                               const int index[4], ktVelocity* velocities)
{
    if (four->keep[side])
    {
        ktRevoluteJointFour::Kept* kept = four->kept + side;
        _mm_store_ps(kept->vx, lanes.vx);
        _mm_store_ps(kept->vy, lanes.vy);
        _mm_store_ps(kept->w, lanes.w);
        return;
    }
    Scatter(lanes, velocities, index);
}

} // namespace

namespace
{

// A body's pose components in the four lanes, and the sine and cosine of its angle.
struct Poses
{
    __m128 cx, cy, a, s, c;
};

KT_FORCE_INLINE Poses GatherPoses(const ktPosition* positions, const int index[4])
{
    Poses lanes;
    ktLoadTriples(positions, index, &lanes.cx, &lanes.cy, &lanes.a);
    alignas(16) float a[4], s[4], c[4];
    _mm_store_ps(a, lanes.a);
    ktSinCosFour(a, s, c);
    lanes.s = _mm_load_ps(s);
    lanes.c = _mm_load_ps(c);
    return lanes;
}

KT_FORCE_INLINE void ScatterPoses(const Poses& lanes, const bool skip[4], ktPosition* positions,
                                  const int index[4])
{
    // Lane by lane spelled out, as in ktStoreTriples, so that the lanes stay in registers.
    const ktTriplesx4 t = ktByLane(lanes.cx, lanes.cy, lanes.a);
    if (!skip[0])
    {
        ktStoreLane(t, 0, positions + index[0]);
    }
    if (!skip[1])
    {
        ktStoreLane(t, 1, positions + index[1]);
    }
    if (!skip[2])
    {
        ktStoreLane(t, 2, positions + index[2]);
    }
    if (!skip[3])
    {
        ktStoreLane(t, 3, positions + index[3]);
    }
}

/// The point impulse P on one body of each lane: v -= m P, a -= i cross(r, P) for body A
/// (`toB` false), += for body B; the operations of the scalar solves, in their order.
template <bool toB>
KT_FORCE_INLINE void ApplyImpulse(__m128* x, __m128* y, __m128* a, __m128 m, __m128 i, __m128 rx,
                                  __m128 ry, __m128 px, __m128 py)
{
    const __m128 dx = _mm_mul_ps(m, px);
    const __m128 dy = _mm_mul_ps(m, py);
    const __m128 da = _mm_mul_ps(i, _mm_sub_ps(_mm_mul_ps(rx, py), _mm_mul_ps(ry, px)));
    *x = toB ? _mm_add_ps(*x, dx) : _mm_sub_ps(*x, dx);
    *y = toB ? _mm_add_ps(*y, dy) : _mm_sub_ps(*y, dy);
    *a = toB ? _mm_add_ps(*a, da) : _mm_sub_ps(*a, da);
}

} // namespace

void ktSolveVelocityFour(ktRevoluteJointFour* four, ktVelocity* velocities)
{
    Velocities A = LoadSide(four, 0, four->indexA, velocities);
    Velocities B = LoadSide(four, 1, four->indexB, velocities);
    const __m128 rAx = _mm_load_ps(four->rAx), rAy = _mm_load_ps(four->rAy);
    const __m128 rBx = _mm_load_ps(four->rBx), rBy = _mm_load_ps(four->rBy);
    const __m128 sign = _mm_set1_ps(-0.0f);

    // Cdot = vB + cross(wB, rB) - vA - cross(wA, rA), cross(w, r) = (-w r.y, w r.x).
    const __m128 cdotX =
        _mm_sub_ps(_mm_sub_ps(_mm_add_ps(B.vx, _mm_mul_ps(_mm_xor_ps(B.w, sign), rBy)), A.vx),
                   _mm_mul_ps(_mm_xor_ps(A.w, sign), rAy));
    const __m128 cdotY =
        _mm_sub_ps(_mm_sub_ps(_mm_add_ps(B.vy, _mm_mul_ps(B.w, rBx)), A.vy), _mm_mul_ps(A.w, rAx));

    // impulse = K^-1 (-Cdot), as the 2x2 solve of the scalar joint forms it.
    const __m128 bx = _mm_xor_ps(cdotX, sign), by = _mm_xor_ps(cdotY, sign);
    const __m128 invDet = _mm_load_ps(four->invDet);
    const __m128 k11 = _mm_load_ps(four->k11), k12 = _mm_load_ps(four->k12);
    const __m128 k21 = _mm_load_ps(four->k21), k22 = _mm_load_ps(four->k22);
    const __m128 ix = _mm_mul_ps(invDet, _mm_sub_ps(_mm_mul_ps(k22, bx), _mm_mul_ps(k12, by)));
    const __m128 iy = _mm_mul_ps(invDet, _mm_sub_ps(_mm_mul_ps(k11, by), _mm_mul_ps(k21, bx)));
    _mm_store_ps(four->impulseX, _mm_add_ps(_mm_load_ps(four->impulseX), ix));
    _mm_store_ps(four->impulseY, _mm_add_ps(_mm_load_ps(four->impulseY), iy));

    // vA -= mA P, wA -= iA cross(rA, P); vB += mB P, wB += iB cross(rB, P).
    const __m128 mA = _mm_load_ps(four->mA), iA = _mm_load_ps(four->iA);
    const __m128 mB = _mm_load_ps(four->mB), iB = _mm_load_ps(four->iB);
    ApplyImpulse<false>(&A.vx, &A.vy, &A.w, mA, iA, rAx, rAy, ix, iy);
    ApplyImpulse<true>(&B.vx, &B.vy, &B.w, mB, iB, rBx, rBy, ix, iy);

    StoreSide(A, four, 0, four->indexA, velocities);
    StoreSide(B, four, 1, four->indexB, velocities);
}

void ktSolvePositionFour(const ktRevoluteJointPositionFour& four, const bool skip[4],
                         ktPosition* positions, bool okay[4])
{
    Poses A = GatherPoses(positions, four.indexA);
    Poses B = GatherPoses(positions, four.indexB);
    const __m128 lAx = _mm_load_ps(four.lAx), lAy = _mm_load_ps(four.lAy);
    const __m128 lBx = _mm_load_ps(four.lBx), lBy = _mm_load_ps(four.lBy);
    const __m128 mA = _mm_load_ps(four.mA), iA = _mm_load_ps(four.iA);
    const __m128 mB = _mm_load_ps(four.mB), iB = _mm_load_ps(four.iB);
    const __m128 sign = _mm_set1_ps(-0.0f);

    // r = q l, q l = (c l.x - s l.y, s l.x + c l.y).
    const __m128 rAx = _mm_sub_ps(_mm_mul_ps(A.c, lAx), _mm_mul_ps(A.s, lAy));
    const __m128 rAy = _mm_add_ps(_mm_mul_ps(A.s, lAx), _mm_mul_ps(A.c, lAy));
    const __m128 rBx = _mm_sub_ps(_mm_mul_ps(B.c, lBx), _mm_mul_ps(B.s, lBy));
    const __m128 rBy = _mm_add_ps(_mm_mul_ps(B.s, lBx), _mm_mul_ps(B.c, lBy));

    // C = cB + rB - cA - rA and its length.
    const __m128 Cx = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(B.cx, rBx), A.cx), rAx);
    const __m128 Cy = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(B.cy, rBy), A.cy), rAy);
    const __m128 error = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(Cx, Cx), _mm_mul_ps(Cy, Cy)));

    // K as ktJoint::PointMass22 forms it, and its inverse as ktMat22::GetInverse does.
    const __m128 m = _mm_add_ps(mA, mB);
    const __m128 k11 = _mm_add_ps(_mm_add_ps(m, _mm_mul_ps(iA, _mm_mul_ps(rAy, rAy))),
                                  _mm_mul_ps(iB, _mm_mul_ps(rBy, rBy)));
    const __m128 k12 = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(_mm_xor_ps(iA, sign), rAx), rAy),
                                  _mm_mul_ps(_mm_mul_ps(iB, rBx), rBy));
    const __m128 k22 = _mm_add_ps(_mm_add_ps(m, _mm_mul_ps(iA, _mm_mul_ps(rAx, rAx))),
                                  _mm_mul_ps(iB, _mm_mul_ps(rBx, rBx)));
    __m128 det = _mm_sub_ps(_mm_mul_ps(k11, k22), _mm_mul_ps(k12, k12));
    const __m128 nonZero = _mm_cmpneq_ps(det, _mm_setzero_ps());
    det = _mm_or_ps(_mm_and_ps(nonZero, _mm_div_ps(_mm_set1_ps(1.0f), det)),
                    _mm_andnot_ps(nonZero, det));
    const __m128 negDet = _mm_xor_ps(det, sign);
    const __m128 inv11 = _mm_mul_ps(det, k22), inv12 = _mm_mul_ps(negDet, k12);
    const __m128 inv21 = _mm_mul_ps(negDet, k12), inv22 = _mm_mul_ps(det, k11);

    // impulse = -K^-1 C.
    const __m128 ix = _mm_xor_ps(_mm_add_ps(_mm_mul_ps(inv11, Cx), _mm_mul_ps(inv12, Cy)), sign);
    const __m128 iy = _mm_xor_ps(_mm_add_ps(_mm_mul_ps(inv21, Cx), _mm_mul_ps(inv22, Cy)), sign);

    ApplyImpulse<false>(&A.cx, &A.cy, &A.a, mA, iA, rAx, rAy, ix, iy);
    ApplyImpulse<true>(&B.cx, &B.cy, &B.a, mB, iB, rBx, rBy, ix, iy);

    ScatterPoses(A, skip, positions, four.indexA);
    ScatterPoses(B, skip, positions, four.indexB);

    const int within = _mm_movemask_ps(_mm_cmple_ps(error, _mm_set1_ps(kt_linearSlop)));
    for (int l = 0; l < 4; ++l)
    {
        okay[l] = ((within >> l) & 1) != 0;
    }
}

#endif
