// Time of impact of two convex shape children moving along sweeps, by conservative advancement
// along separating axes.
//
// Sections: input and output - separation function - counters - query.
#ifndef KT_TIME_OF_IMPACT_H
#define KT_TIME_OF_IMPACT_H

#include "ktDistance.h"

// -------------------------------------------------------------------------------- input and output

/// What ktTimeOfImpact works on: two proxies moving along their sweeps over [0, tMax].
struct ktTOIInput
{
    ktDistanceProxy proxyA; ///< the first shape child
    ktDistanceProxy proxyB; ///< the second shape child
    ktSweep sweepA;         ///< motion of proxy A over the step
    ktSweep sweepB;         ///< motion of proxy B over the step
    float tMax;             ///< end of the time interval, normally 1
};

/// What ktTimeOfImpact finds.
struct ktTOIOutput
{
    /// How the search ended.
    enum State
    {
        e_unknown,    ///< never left in the output by a finished call
        e_failed,     ///< no convergence or an unexpected overlap; t is the last safe time
        e_overlapped, ///< already overlapping; t is 0
        e_touching,   ///< the target separation is reached at t
        e_separated   ///< apart over the whole interval; t is tMax
    };

    State state; ///< how the search ended
    float t;     ///< the time found, a fraction of the step in [0, tMax]
};

// ----------------------------------------------------------------------------- separation function

/// The separation of two sweeping proxies along one axis, as a function of time. The axis comes
/// from the closest features of a distance call: a point pair gives a world axis between the two
/// points; a pair of points on one proxy gives that face's normal, carried along with its owner.
struct ktSeparationFunction
{
    /// Where the axis comes from.
    enum Type
    {
        e_points, ///< one vertex on each proxy: the axis joins them
        e_faceA,  ///< two vertices on A: the axis is that face's normal
        e_faceB   ///< two vertices on B: the axis is that face's normal
    };

    /// Sets the axis from a cache of one or two vertex pairs at time t1 and returns the separation
    /// there. The axis is oriented so that the separation is positive.
    float Initialize(const ktSimplexCache* cache, const ktDistanceProxy* proxyA,
                     const ktSweep& sweepA, const ktDistanceProxy* proxyB, const ktSweep& sweepB,
                     float t1);

    /// The deepest points along the axis at time t and their separation. A face owner's index is
    /// reported as -1.
    float FindMinSeparation(int* indexA, int* indexB, float t) const;

    /// The separation along the axis of the given points at time t.
    float Evaluate(int indexA, int indexB, float t) const;

    const ktDistanceProxy* m_proxyA; ///< the first proxy, not owned
    const ktDistanceProxy* m_proxyB; ///< the second proxy, not owned
    /// The two sweeps, copied.
    ///@{
    ktSweep m_sweepA, m_sweepB;
    ///@}
    Type m_type;         ///< where the axis came from
    ktVec2 m_localPoint; ///< face midpoint in the face owner's frame
    ktVec2 m_axis;       ///< unit axis: world for points, local to the face owner for faces
};

// ---------------------------------------------------------------------------------------- counters

/// Calls, outer iterations over all calls, the largest outer iteration count of one call,
/// root-finder iterations over all calls, and the largest count of one root search. The engine
/// only increments (up to INT_MAX, where they stay) or raises them. Per thread (thread_local), as
/// the distance counters are: the continuous pass runs on the thread that calls Step, but with a
/// task system the parallel solve computes the pass's first times against static bodies on the
/// workers, where they count.
extern thread_local int kt_toiCalls;
extern thread_local int kt_toiIters;
extern thread_local int kt_toiMaxIters;
extern thread_local int kt_toiRootIters;
extern thread_local int kt_toiMaxRootIters;

// ------------------------------------------------------------------------------------------- query

/// The earliest time in [0, tMax] at which the proxies come within a target distance of
/// max(kt_linearSlop, rA + rB - 3 kt_linearSlop), to within kt_linearSlop / 4. The cores stay
/// apart by the target, which leaves the contact solver a little overlap of the skins to work on.
void ktTimeOfImpact(ktTOIOutput* output, const ktTOIInput* input);

#endif
