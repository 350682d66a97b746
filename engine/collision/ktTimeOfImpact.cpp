// Time of impact.
//
// Sections: counters - separation function - ktTimeOfImpact.
//
// Conservative advancement: the distance at the current safe time t1 gives a separating axis; the
// deepest points along that axis at the end time t2 are found, and a root finder moves t2 back to
// where their separation reaches the target. Once those points are in range the safe time advances
// to t2 and the next axis is taken. The bounded loops (20 outer x 8 push-back x 50 root
// iterations) cap the cost of pathological input.
#include "ktTimeOfImpact.h"

// ---------------------------------------------------------------------------------------- counters

thread_local int kt_toiCalls = 0;
thread_local int kt_toiIters = 0;
thread_local int kt_toiMaxIters = 0;
thread_local int kt_toiRootIters = 0;
thread_local int kt_toiMaxRootIters = 0;

// ----------------------------------------------------------------------------- separation function

namespace
{
// Sets up a face axis from two vertices of its owner and orients it towards the other proxy's
// point. Returns the separation of that point from the face.
float InitializeFace(ktVec2* localPoint, ktVec2* axis, const ktVec2& local1, const ktVec2& local2,
                     const ktTransform& xfOwner, const ktVec2& otherPoint)
{
    *axis = ktCross(local2 - local1, 1.0f);
    axis->Normalize();
    ktVec2 normal = ktMul(xfOwner.q, *axis);

    *localPoint = 0.5f * (local1 + local2);
    ktVec2 point = ktMul(xfOwner, *localPoint);

    float s = ktDot(otherPoint - point, normal);
    if (s < 0.0f)
    {
        *axis = -*axis;
        s = -s;
    }
    return s;
}
} // namespace

float ktSeparationFunction::Initialize(const ktSimplexCache* cache, const ktDistanceProxy* proxyA,
                                       const ktSweep& sweepA, const ktDistanceProxy* proxyB,
                                       const ktSweep& sweepB, float t1)
{
    m_proxyA = proxyA;
    m_proxyB = proxyB;
    int count = cache->count;

    m_sweepA = sweepA;
    m_sweepB = sweepB;

    ktTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t1);
    m_sweepB.GetTransform(&xfB, t1);

    if (count == 1)
    {
        m_type = e_points;
        ktVec2 pointA = ktMul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
        ktVec2 pointB = ktMul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
        m_axis = pointB - pointA;
        m_localPoint.SetZero();
        return m_axis.Normalize();
    }

    if (cache->indexA[0] == cache->indexA[1])
    {
        // Two points on B and one on A.
        m_type = e_faceB;
        ktVec2 pointA = ktMul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
        return InitializeFace(&m_localPoint, &m_axis, m_proxyB->GetVertex(cache->indexB[0]),
                              m_proxyB->GetVertex(cache->indexB[1]), xfB, pointA);
    }

    // Two points on A and one or two on B.
    m_type = e_faceA;
    ktVec2 pointB = ktMul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
    return InitializeFace(&m_localPoint, &m_axis, m_proxyA->GetVertex(cache->indexA[0]),
                          m_proxyA->GetVertex(cache->indexA[1]), xfA, pointB);
}

float ktSeparationFunction::FindMinSeparation(int* indexA, int* indexB, float t) const
{
    ktTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

    switch (m_type)
    {
    case e_points:
    {
        *indexA = m_proxyA->GetSupport(ktMulT(xfA.q, m_axis));
        *indexB = m_proxyB->GetSupport(ktMulT(xfB.q, -m_axis));
        ktVec2 pointA = ktMul(xfA, m_proxyA->GetVertex(*indexA));
        ktVec2 pointB = ktMul(xfB, m_proxyB->GetVertex(*indexB));
        return ktDot(pointB - pointA, m_axis);
    }

    case e_faceA:
    {
        ktVec2 normal = ktMul(xfA.q, m_axis);
        ktVec2 pointA = ktMul(xfA, m_localPoint);
        *indexA = -1;
        *indexB = m_proxyB->GetSupport(ktMulT(xfB.q, -normal));
        ktVec2 pointB = ktMul(xfB, m_proxyB->GetVertex(*indexB));
        return ktDot(pointB - pointA, normal);
    }

    case e_faceB:
    {
        ktVec2 normal = ktMul(xfB.q, m_axis);
        ktVec2 pointB = ktMul(xfB, m_localPoint);
        *indexB = -1;
        *indexA = m_proxyA->GetSupport(ktMulT(xfA.q, -normal));
        ktVec2 pointA = ktMul(xfA, m_proxyA->GetVertex(*indexA));
        return ktDot(pointA - pointB, normal);
    }

    default:
        *indexA = -1;
        *indexB = -1;
        return 0.0f;
    }
}

float ktSeparationFunction::Evaluate(int indexA, int indexB, float t) const
{
    ktTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

    switch (m_type)
    {
    case e_points:
    {
        ktVec2 pointA = ktMul(xfA, m_proxyA->GetVertex(indexA));
        ktVec2 pointB = ktMul(xfB, m_proxyB->GetVertex(indexB));
        return ktDot(pointB - pointA, m_axis);
    }

    case e_faceA:
    {
        ktVec2 normal = ktMul(xfA.q, m_axis);
        ktVec2 pointA = ktMul(xfA, m_localPoint);
        ktVec2 pointB = ktMul(xfB, m_proxyB->GetVertex(indexB));
        return ktDot(pointB - pointA, normal);
    }

    case e_faceB:
    {
        ktVec2 normal = ktMul(xfB.q, m_axis);
        ktVec2 pointB = ktMul(xfB, m_localPoint);
        ktVec2 pointA = ktMul(xfA, m_proxyA->GetVertex(indexA));
        return ktDot(pointA - pointB, normal);
    }

    default:
        return 0.0f;
    }
}

// ---------------------------------------------------------------------------------- ktTimeOfImpact

namespace
{
// Finds t in [a1, a2] where the separation of the given points reaches the target, alternating
// bisection (first) with secant steps: the secant converges fast on smooth motion, the bisection
// keeps the bracket shrinking when the rotation makes the function strongly curved. Returns a2's
// original value if the search does not converge within 50 iterations.
float FindRoot(const ktSeparationFunction& fcn, int indexA, int indexB, float a1, float s1,
               float a2, float s2, float target, float tolerance)
{
    const int maxRootIters = 50;
    float result = a2;
    int rootIterCount = 0;
    while (rootIterCount < maxRootIters)
    {
        float t;
        if (rootIterCount & 1)
        {
            t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
        }
        else
        {
            t = 0.5f * (a1 + a2);
        }

        float s = fcn.Evaluate(indexA, indexB, t);
        if (ktAbs(s - target) < tolerance)
        {
            result = t;
            break;
        }

        // Keep the root bracketed: s1 stays above the target, s2 below.
        if (s > target)
        {
            a1 = t;
            s1 = s;
        }
        else
        {
            a2 = t;
            s2 = s;
        }

        ++rootIterCount;
    }

    ktCountUp(kt_toiRootIters, rootIterCount);
    kt_toiMaxRootIters = rootIterCount > kt_toiMaxRootIters ? rootIterCount : kt_toiMaxRootIters;
    return result;
}
} // namespace

void ktTimeOfImpact(ktTOIOutput* output, const ktTOIInput* input)
{
    ktCountUp(kt_toiCalls, 1);

    output->state = ktTOIOutput::e_unknown;
    output->t = input->tMax;

    const ktDistanceProxy* proxyA = &input->proxyA;
    const ktDistanceProxy* proxyB = &input->proxyB;

    // Large angles would lose precision in the interpolation.
    ktSweep sweepA = input->sweepA;
    ktSweep sweepB = input->sweepB;
    sweepA.Normalize();
    sweepB.Normalize();

    float tMax = input->tMax;

    float totalRadius = proxyA->m_radius + proxyB->m_radius;
    float target = ktMax(kt_linearSlop, totalRadius - 3.0f * kt_linearSlop);
    float tolerance = 0.25f * kt_linearSlop;

    float t1 = 0.0f;
    const int maxIterations = 20;
    const int maxPushBackIterations = kt_maxPolygonVertices;
    int iter = 0;

    ktSimplexCache cache;
    cache.count = 0;

    ktDistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    distanceInput.useRadii = false;

    for (;;)
    {
        ktTransform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        ktDistanceOutput distanceOutput;
        ktDistance(&distanceOutput, &cache, &distanceInput);

        if (distanceOutput.distance <= 0.0f)
        {
            output->state = ktTOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }

        if (distanceOutput.distance < target + tolerance)
        {
            output->state = ktTOIOutput::e_touching;
            output->t = t1;
            break;
        }

        ktSeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        // Push back the end time t2 along this axis until its deepest points are in range.
        bool done = false;
        float t2 = tMax;
        for (int pushBackIter = 0; pushBackIter < maxPushBackIterations; ++pushBackIter)
        {
            int indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            if (s2 > target + tolerance)
            {
                // Apart along this axis over the whole remaining interval.
                output->state = ktTOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }

            if (s2 > target - tolerance)
            {
                // The deepest points reach the target: advance the safe time.
                t1 = t2;
                break;
            }

            float s1 = fcn.Evaluate(indexA, indexB, t1);

            if (s1 < target - tolerance)
            {
                // The points were already too close at the safe time: the axis does not separate.
                output->state = ktTOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }

            if (s1 <= target + tolerance)
            {
                output->state = ktTOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            t2 = FindRoot(fcn, indexA, indexB, t1, s1, t2, s2, target, tolerance);
        }

        ++iter;

        if (done)
        {
            break;
        }

        if (iter == maxIterations)
        {
            output->state = ktTOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }

    ktCountUp(kt_toiIters, iter);
    kt_toiMaxIters = iter > kt_toiMaxIters ? iter : kt_toiMaxIters;
}
