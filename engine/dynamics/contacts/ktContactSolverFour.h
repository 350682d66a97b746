// The velocity iteration and the position pass of four contact constraints at once, one per lane
// of a 4-wide SIMD register. The four have one point count (and, for the position pass, one
// manifold type) and share no moving body. Every lane performs the scalar
// solver's operations on single floats in the scalar solver's order (lane-wise adds, products,
// minima and maxima are the same IEEE operations), and the case choice of the block solver is a
// lane mask instead of a branch, so the results are the scalar solver's bits.
#ifndef KT_CONTACT_SOLVER_FOUR_H
#define KT_CONTACT_SOLVER_FOUR_H

#include "ktContactSolver.h"

#include <cstddef>

#if defined(__SSE2__)
#define KT_CONTACT_SOLVER_FOUR 1
#else
#define KT_CONTACT_SOLVER_FOUR 0
#endif

/// The velocity constraints of one group, lane by lane in the layout the four-lane iteration
/// loads: a group is packed once per step after the initialisation and then iterated many times,
/// so the iterations read whole lanes instead of gathering every field from four records. Lanes
/// from laneCount on are padding: zero masses and impulses on lane 0's bodies, never stored.
/// A one-point block ends after its first point (see ktVelocityBlockSize): the second point and
/// the two-point block matrices come last, and nothing of a one-point block reads them.
struct alignas(16) ktVelocityBlock
{
    struct Point
    {
        float rAx[4], rAy[4], rBx[4], rBy[4];
        float normalImpulse[4], tangentImpulse[4];
        float normalMass[4], tangentMass[4], velocityBias[4];
    };
    int indexA[4];
    int indexB[4];
    float invMassA[4], invIA[4], invMassB[4], invIB[4];
    float normalX[4], normalY[4];
    float friction[4], tangentSpeed[4];
    int laneCount;  ///< 1 to 4
    int pointCount; ///< of every lane: 1 or 2
    alignas(16) Point points[kt_maxManifoldPoints];
    float k11[4], k12[4], k21[4], k22[4]; ///< K, column by column (two points only)
    float n11[4], n12[4], n21[4], n22[4]; ///< the inverse of K, column by column
};

/// The bytes a block of pointCount points takes, a multiple of 16: blocks of a plan follow each
/// other at these strides, so one-point groups (all of a rain of circles) take a little over half
/// the room of two-point ones.
constexpr int ktVelocityBlockSize(int pointCount)
{
    return pointCount == 2 ? static_cast<int>(sizeof(ktVelocityBlock))
                           : static_cast<int>(offsetof(ktVelocityBlock, points) +
                                              sizeof(ktVelocityBlock::Point));
}

static_assert(ktVelocityBlockSize(1) % 16 == 0 && ktVelocityBlockSize(1) < ktVelocityBlockSize(2),
              "a block after a one-point block starts aligned for the four-lane loads");

/// The block after `block`, at the stride of its point count.
inline ktVelocityBlock* ktNextVelocityBlock(ktVelocityBlock* block)
{
    return reinterpret_cast<ktVelocityBlock*>(reinterpret_cast<char*>(block) +
                                              ktVelocityBlockSize(block->pointCount));
}
inline const ktVelocityBlock* ktNextVelocityBlock(const ktVelocityBlock* block)
{
    return ktNextVelocityBlock(const_cast<ktVelocityBlock*>(block));
}

/// Packs constraints c[0 .. laneCount) (one point count of 1 or 2, no shared moving body) into a
/// block.
void ktPackVelocityFour(ktContactVelocityConstraint* const c[4], int laneCount,
                        ktVelocityBlock* block);

/// One velocity iteration of a block's constraints on velocities, updating its impulses.
void ktSolveVelocityFour(ktVelocityBlock* block, ktVelocity* velocities);

/// Writes a block's accumulated impulses back into constraints c[0 .. laneCount).
void ktUnpackImpulsesFour(const ktVelocityBlock& block, ktContactVelocityConstraint* const c[4]);

/// The position constraints of one group, lane by lane, as the four-lane position pass loads them:
/// packed when the position pass begins, into the room of the velocity pass's blocks, which that
/// pass no longer needs. Lanes from laneCount on repeat lane 0 and are never stored. A block ends
/// after its last point (see ktPositionBlockSize).
struct alignas(16) ktPositionBlock
{
    struct Point
    {
        float x[4], y[4]; ///< the manifold point, in the frame of the body it belongs to
    };
    enum Flag
    {
        /// Circles only: every lane's localCenterA and localPoint are +0 (bit patterns of zero).
        e_zeroPointsA = 1,
        /// Circles only: every lane's localCenterB and first point are +0.
        e_zeroPointsB = 2,
        /// Every lane belongs to island[0].
        e_oneIsland = 4
    };
    int indexA[4];
    int indexB[4];
    int island[4];
    float invMassA[4], invIA[4], invMassB[4], invIB[4];
    float localCenterAx[4], localCenterAy[4], localCenterBx[4], localCenterBy[4];
    float localNormalX[4], localNormalY[4], localPointX[4], localPointY[4];
    float radiusA[4], radiusB[4];
    int laneCount;         ///< 1 to 4
    int pointCount;        ///< of every lane: 1 or 2
    ktManifold::Type type; ///< of every lane
    int flags;             ///< e_zeroPointsA, e_zeroPointsB, e_oneIsland
    alignas(16) Point points[kt_maxManifoldPoints];
};

/// The bytes a position block of pointCount points takes, a multiple of 16, at most
/// ktVelocityBlockSize(2): the blocks of a plan follow each other at these strides, in the room
/// of the velocity blocks of the same constraints (no more groups than those, see ktPlanPass).
constexpr int ktPositionBlockSize(int pointCount)
{
    return static_cast<int>(offsetof(ktPositionBlock, points) +
                            pointCount * sizeof(ktPositionBlock::Point));
}

static_assert(ktPositionBlockSize(1) % 16 == 0 && ktPositionBlockSize(2) % 16 == 0 &&
                  ktPositionBlockSize(2) <= ktVelocityBlockSize(2),
              "position blocks fit in the velocity blocks' room, aligned for the four-lane loads");

/// The block after `block`, at the stride of its point count.
inline const ktPositionBlock* ktNextPositionBlock(const ktPositionBlock* block)
{
    return reinterpret_cast<const ktPositionBlock*>(reinterpret_cast<const char*>(block) +
                                                    ktPositionBlockSize(block->pointCount));
}

/// Packs position constraints c[0 .. laneCount) (one point count of 1 or 2, one manifold type,
/// no shared moving body) into a block at `memory` (16-byte aligned, ktPositionBlockSize bytes);
/// returns the block.
ktPositionBlock* ktPackPositionFour(const ktContactPositionConstraint* const c[4], int laneCount,
                                    void* memory);

/// One position correction of a block's constraints on positions, every body free to move; the
/// lanes whose `skip` is set are left alone (the padding lanes must be). separations[j][l]
/// receives the separation lane l found at point j (for one point, both rows the same).
void ktSolvePositionFour(const ktPositionBlock& block, const bool skip[4], ktPosition* positions,
                         float baumgarte, float separations[2][4]);

#endif
