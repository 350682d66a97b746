// Records exchanged about touching pairs: contact feature ids, manifolds in local and world
// coordinates, point states for listeners, and the clipping helpers of manifold generation.
#ifndef KT_MANIFOLD_H
#define KT_MANIFOLD_H

#include "../foundation/ktMath.h"

#include <cstdint>

/// The features of the two shapes that meet at a contact point.
struct ktContactFeature
{
    /// The kind of a feature.
    enum Type
    {
        e_vertex = 0, ///< a vertex
        e_face = 1    ///< a face (edge)
    };

    uint8_t indexA; ///< index of the feature on shape A
    uint8_t indexB; ///< index of the feature on shape B
    uint8_t typeA;  ///< a Type: the kind of the feature on A
    uint8_t typeB;  ///< a Type: the kind of the feature on B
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
    ktContactFeature cf; ///< the features
    uint32_t key;        ///< the features as one word, for comparing
};

/// One contact point. The impulses belong to the contact solver, which carries them from step to
/// step for warm starting; manifold generation leaves them alone.
struct ktManifoldPoint
{
    /// Meaning depends on the manifold type (see ktManifold).
    ktVec2 localPoint;    ///< see the type
    float normalImpulse;  ///< accumulated normal impulse (N*s)
    float tangentImpulse; ///< accumulated friction impulse (N*s)
    ktContactID id;       ///< identifies the point across steps
};

/// The contact points of a touching pair in local coordinates:
/// - e_circles: localPoint is circle A's centre (A's frame), localNormal is not used, each point's
///   localPoint is circle B's centre (B's frame);
/// - e_faceA: localPoint lies on A's reference face and localNormal is its normal (A's frame), each
///   point's localPoint is the contact point on B (B's frame);
/// - e_faceB: the same with A and B exchanged.
struct ktManifold
{
    /// Which frames the points and the normal are expressed in.
    enum Type
    {
        e_circles = 0, ///< two circles
        e_faceA = 1,   ///< a face of A against B
        e_faceB = 2    ///< a face of B against A
    };

    ktManifoldPoint points[kt_maxManifoldPoints]; ///< the first pointCount are valid
    ktVec2 localNormal;                           ///< see the type
    ktVec2 localPoint;                            ///< see the type
    Type type;                                    ///< which frames the points and normal are in
    int pointCount;                               ///< number of valid points, 0 when not touching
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
    ktVec2 v;       ///< the vertex (m)
    ktContactID id; ///< identifies the point across steps
};

/// Sutherland-Hodgman clipping of a segment against the half-plane dot(normal, x) <= offset.
/// A new vertex made at the crossing gets the feature id (vertexIndexA, vIn[0]'s indexB, vertex,
/// face). Returns the number of vertices written (0, 1 or 2).
int ktClipSegmentToLine(ktClipVertex vOut[2], const ktClipVertex vIn[2], const ktVec2& normal,
                        float offset, int vertexIndexA);

#endif
