// Records exchanged about touching pairs: contact feature ids, manifolds in local and world
// coordinates, point states for listeners, and the clipping helpers of manifold generation.
#ifndef KT_MANIFOLD_H
#define KT_MANIFOLD_H

#include "../foundation/ktMath.h"

#include <cstdint>

/// The features of the two shapes that meet at a contact point.
struct ktContactFeature
{
    enum Type
    {
        e_vertex = 0,
        e_face = 1
    };

    uint8_t indexA;
    uint8_t indexB;
    uint8_t typeA;
    uint8_t typeB;
};

/// The same pair of features named from the other shape's side.
inline ktContactFeature ktSwapFeatures(const ktContactFeature& cf)
{
    ktContactFeature swapped;
    swapped.indexA = cf.indexB;
    swapped.indexB = cf.indexA;
    swapped.typeA = cf.typeB;
    swapped.typeB = cf.typeA;
    return swapped;
}

/// A contact point's identity. The key is the four feature bytes read as one little-endian word;
/// points of consecutive manifolds are the same point exactly when their keys are equal.
union ktContactID
{
    ktContactFeature cf;
    uint32_t key;
};

/// One contact point. The impulses belong to the contact solver, which carries them from step to
/// step for warm starting; manifold generation leaves them alone.
struct ktManifoldPoint
{
    /// Meaning depends on the manifold type (see ktManifold).
    ktVec2 localPoint;
    float normalImpulse;
    float tangentImpulse;
    ktContactID id;
};

/// The contact points of a touching pair in local coordinates:
/// - e_circles: localPoint is circle A's centre (A's frame), localNormal is not used, each point's
///   localPoint is circle B's centre (B's frame);
/// - e_faceA: localPoint lies on A's reference face and localNormal is its normal (A's frame), each
///   point's localPoint is the contact point on B (B's frame);
/// - e_faceB: the same with A and B exchanged.
struct ktManifold
{
    enum Type
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    ktManifoldPoint points[kt_maxManifoldPoints];
    ktVec2 localNormal;
    ktVec2 localPoint;
    Type type;
    int pointCount;
};

/// A manifold in world coordinates.
struct ktWorldManifold
{
    /// Fills normal and the first pointCount points from the manifold at the given transforms and
    /// shape radii. An empty manifold writes nothing.
    void Initialize(const ktManifold* manifold, const ktTransform& xfA, float radiusA,
                    const ktTransform& xfB, float radiusB);

    /// Unit normal pointing from A to B.
    ktVec2 normal;
    /// World positions midway between the two surfaces.
    ktVec2 points[kt_maxManifoldPoints];
};

/// How a point fared between an old and a new manifold.
enum ktPointState
{
    kt_nullState = 0,    ///< no point
    kt_addState = 1,     ///< new in the second manifold
    kt_persistState = 2, ///< present in both
    kt_removeState = 3   ///< present only in the first
};

/// Classifies the points of an old manifold (1) and a new one (2) by their ids.
void ktGetPointStates(ktPointState state1[kt_maxManifoldPoints],
                      ktPointState state2[kt_maxManifoldPoints], const ktManifold* manifold1,
                      const ktManifold* manifold2);

/// A vertex of a segment being clipped, with the features it came from.
struct ktClipVertex
{
    ktVec2 v;
    ktContactID id;
};

/// Sutherland-Hodgman clipping of a segment against the half-plane dot(normal, x) <= offset.
/// A new vertex made at the crossing gets the feature id (vertexIndexA, vIn[0]'s indexB, vertex,
/// face). Returns the number of vertices written (0, 1 or 2).
int ktClipSegmentToLine(ktClipVertex vOut[2], const ktClipVertex vIn[2], const ktVec2& normal,
                        float offset, int vertexIndexA);

#endif
