/*
 * Turns local contact manifolds into world-space normals and points, compares two manifolds by
 * contact id, and clips a segment against a line. These are independent steps sharing no state
 * beyond the records passed in. The ids written while clipping have the same form as the keys the
 * comparison matches, so a change to how an id is built also changes which points count as
 * persisting.
 */
#include "ktManifold.h"

void ktWorldManifold::Initialize(const ktManifold* manifold, const ktTransform& xfA, float radiusA,
                                 const ktTransform& xfB, float radiusB)
{
    if (manifold->pointCount == 0)
    {
        return;
    }

    switch (manifold->type)
    {
    case ktManifold::e_circles:
    {
        // Coincident centres keep the arbitrary normal (1, 0).
        normal.Set(1.0f, 0.0f);
        ktVec2 pointA = ktMul(xfA, manifold->localPoint);
        ktVec2 pointB = ktMul(xfB, manifold->points[0].localPoint);
        // Comparing squares avoids a square root, and the guard keeps a near-zero vector out of
        // Normalize.
        if (ktDistanceSquared(pointA, pointB) > kt_epsilon * kt_epsilon)
        {
            normal = pointB - pointA;
            normal.Normalize();
        }

        ktVec2 cA = pointA + radiusA * normal;
        ktVec2 cB = pointB - radiusB * normal;
        // With centres 3 apart and both radii 1, the surface points lie at 1 and 2 along the
        // normal, so the result is at 1.5.
        points[0] = 0.5f * (cA + cB);
    }
    break;

    case ktManifold::e_faceA:
    {
        normal = ktMul(xfA.q, manifold->localNormal);
        ktVec2 planePoint = ktMul(xfA, manifold->localPoint);

        for (int i = 0; i < manifold->pointCount; ++i)
        {
            ktVec2 clipPoint = ktMul(xfB, manifold->points[i].localPoint);
            // Moves the clip point along the normal until it lies radiusA above the face plane. At
            // height 0.5 with radii 0.1 and 0.2, cA is at 0.1, cB at 0.3 and the midpoint at 0.2.
            ktVec2 cA = clipPoint + (radiusA - ktDot(clipPoint - planePoint, normal)) * normal;
            ktVec2 cB = clipPoint - radiusB * normal;
            points[i] = 0.5f * (cA + cB);
        }
    }
    break;

    case ktManifold::e_faceB:
    {
        normal = ktMul(xfB.q, manifold->localNormal);
        ktVec2 planePoint = ktMul(xfB, manifold->localPoint);

        for (int i = 0; i < manifold->pointCount; ++i)
        {
            ktVec2 clipPoint = ktMul(xfA, manifold->points[i].localPoint);
            // The normal still points from B to A here, so the flip must wait until after the
            // loop.
            ktVec2 cB = clipPoint + (radiusB - ktDot(clipPoint - planePoint, normal)) * normal;
            ktVec2 cA = clipPoint - radiusA * normal;
            points[i] = 0.5f * (cA + cB);
        }

        // The reference face belongs to B; the world normal always points from A to B.
        normal = -normal;
    }
    break;
    }
}

namespace
{

bool ktHasKey(const ktManifold* manifold, uint32_t key)
{
    for (int j = 0; j < manifold->pointCount; ++j)
    {
        if (manifold->points[j].id.key == key)
        {
            return true;
        }
    }
    return false;
}

} // namespace

void ktGetPointStates(ktPointState state1[kt_maxManifoldPoints],
                      ktPointState state2[kt_maxManifoldPoints], const ktManifold* manifold1,
                      const ktManifold* manifold2)
{
    // Slots beyond a manifold's pointCount keep this null state.
    for (int i = 0; i < kt_maxManifoldPoints; ++i)
    {
        state1[i] = kt_nullState;
        state2[i] = kt_nullState;
    }

    for (int i = 0; i < manifold1->pointCount; ++i)
    {
        bool kept = ktHasKey(manifold2, manifold1->points[i].id.key);
        state1[i] = kept ? kt_persistState : kt_removeState;
    }

    for (int i = 0; i < manifold2->pointCount; ++i)
    {
        bool kept = ktHasKey(manifold1, manifold2->points[i].id.key);
        state2[i] = kept ? kt_persistState : kt_addState;
    }
}

int ktClipSegmentToLine(ktClipVertex vOut[2], const ktClipVertex vIn[2], const ktVec2& normal,
                        float offset, int vertexIndexA)
{
    int count = 0;

    // Signed distances of the end points from the line.
    float distance0 = ktDot(normal, vIn[0].v) - offset;
    float distance1 = ktDot(normal, vIn[1].v) - offset;

    if (distance0 <= 0.0f)
    {
        vOut[count++] = vIn[0];
    }
    if (distance1 <= 0.0f)
    {
        vOut[count++] = vIn[1];
    }

    // Strictly opposite signs mean exactly one end was kept, so the new vertex takes slot 1 and
    // vOut cannot overflow. An end on the line gives a zero product and is not duplicated.
    // Distances 1 and -3 give interp 0.25. vOut must not alias vIn, which is still read here.
    if (distance0 * distance1 < 0.0f)
    {
        // The new vertex is where B's incident edge crosses A's side plane.
        float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[count].id.cf.indexA = static_cast<uint8_t>(vertexIndexA);
        vOut[count].id.cf.indexB = vIn[0].id.cf.indexB;
        vOut[count].id.cf.typeA = ktContactFeature::e_vertex;
        vOut[count].id.cf.typeB = ktContactFeature::e_face;
        ++count;
    }

    return count;
}
