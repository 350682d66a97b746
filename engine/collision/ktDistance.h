// Closest points of two convex shape children by the Gilbert-Johnson-Keerthi algorithm on the
// Minkowski difference, warm-started from a cache of the previous simplex.
//
// Sections: distance proxy - simplex cache - input and output - counters - queries.
#ifndef KT_DISTANCE_H
#define KT_DISTANCE_H

#include "../foundation/ktMath.h"

#include <cstdint>

class ktShape;

// ---------------------------------------------------------------------------------- distance proxy

/// A convex vertex set plus a radius: the view of a shape child that GJK works on. The proxy does
/// not own its vertices; they live in the shape, or, for an edge or a chain child, in the proxy's
/// own buffer. Copies of a buffered proxy point into their own buffer, so a proxy may be passed
/// and returned by value.
struct ktDistanceProxy
{
    ktDistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}
    /// A copy that points into its own buffer when the original did.
    ktDistanceProxy(const ktDistanceProxy& other) { *this = other; }
    /// Copies the view; a buffered proxy's copy points into its own buffer.
    ktDistanceProxy& operator=(const ktDistanceProxy& other);

    /// Views child `index` of the shape. A shape of an unknown kind leaves the proxy unchanged.
    /// The shape must outlive the proxy.
    void Set(const ktShape* shape, int index);

    /// Index of the vertex farthest along d; of equal vertices the first wins.
    int GetSupport(const ktVec2& d) const;

    /// Vertex index, in the shape's coordinates; index must be below GetVertexCount.
    const ktVec2& GetVertex(int index) const { return m_vertices[index]; }
    /// Number of vertices: 1 for a circle, 2 for an edge, up to the polygon maximum.
    int GetVertexCount() const { return m_count; }

    ktVec2 m_buffer[2];       ///< the two vertices of an edge or chain child
    const ktVec2* m_vertices; ///< the vertices, not owned
    int m_count;              ///< number of vertices
    float m_radius;           ///< the shape's radius (m) around the vertex set
};

// ----------------------------------------------------------------------------------- simplex cache

/// The simplex of a previous call, kept by the caller to warm-start the next one. A `count` of 0
/// means there is nothing cached.
struct ktSimplexCache
{
    /// Length of the segment or signed area of the triangle; a rebuilt simplex whose metric has
    /// changed by more than a factor of two is considered stale.
    float metric;
    uint16_t count;    ///< number of cached vertex pairs, 0 to 3
    uint8_t indexA[3]; ///< vertices of proxy A in the cached simplex
    uint8_t indexB[3]; ///< vertices of proxy B in the cached simplex
};

// -------------------------------------------------------------------------------- input and output

/// What ktDistance works on: two proxies and their world transforms.
struct ktDistanceInput
{
    ktDistanceProxy proxyA; ///< the first shape child
    ktDistanceProxy proxyB; ///< the second shape child
    ktTransform transformA; ///< pose of proxy A
    ktTransform transformB; ///< pose of proxy B
    bool useRadii; ///< whether the result accounts for the radii (else it is between the cores)
};

/// What ktDistance finds.
struct ktDistanceOutput
{
    ktVec2 pointA;  ///< closest point on A, world
    ktVec2 pointB;  ///< closest point on B, world
    float distance; ///< distance between the closest points (m); 0 when overlapping
    int iterations; ///< support-point iterations
};

// ---------------------------------------------------------------------------------------- counters

/// Calls of ktDistance, support-point iterations over all calls, and the largest iteration count
/// of one call. The engine only increments them, up to INT_MAX, where they stay; applications read
/// and reset them. Each thread has its own (thread_local), so worlds stepped on several threads at
/// once never race on them; a thread's counters count the calls made on that thread, which, for a
/// world stepped without a task system, are all of its calls. With one, the calls its workers make
/// count on the workers.
extern thread_local int kt_gjkCalls;
extern thread_local int kt_gjkIters;
extern thread_local int kt_gjkMaxIters;

// ----------------------------------------------------------------------------------------- queries

/// Closest points of the two proxies. The cache is read to warm-start the search and rewritten
/// with the final simplex; a fresh caller sets its `count` to 0. With `useRadii` the points are
/// moved onto the rounded surfaces, and overlapping rounded shapes report distance 0 with both
/// points at their midpoint.
void ktDistance(ktDistanceOutput* output, ktSimplexCache* cache, const ktDistanceInput* input);

/// Exact overlap of two shape children, radii included. Touching within 10 * kt_epsilon counts as
/// overlap.
bool ktTestOverlap(const ktShape* shapeA, int indexA, const ktShape* shapeB, int indexB,
                   const ktTransform& xfA, const ktTransform& xfB);

#endif
