// Contact manifolds of every pair of convex shape kinds. Each function sets the manifold's
// pointCount to 0 first and fills the manifold only when the shapes touch or are closer than the
// sum of their radii. None touches the points' impulses, and none allocates.
#ifndef KT_COLLIDE_H
#define KT_COLLIDE_H

#include "ktManifold.h"

class ktCircleShape;
class ktEdgeShape;
class ktPolygonShape;

void ktCollideCircles(ktManifold* manifold, const ktCircleShape* circleA, const ktTransform& xfA,
                      const ktCircleShape* circleB, const ktTransform& xfB);

void ktCollidePolygonAndCircle(ktManifold* manifold, const ktPolygonShape* polygonA,
                               const ktTransform& xfA, const ktCircleShape* circleB,
                               const ktTransform& xfB);

/// Reference face by the separating axis of greatest separation, incident edge clipped against
/// its side planes.
void ktCollidePolygons(ktManifold* manifold, const ktPolygonShape* polygonA, const ktTransform& xfA,
                       const ktPolygonShape* polygonB, const ktTransform& xfB);

/// Uses the edge's ghost vertices to reject contacts that belong to a neighbouring segment.
void ktCollideEdgeAndCircle(ktManifold* manifold, const ktEdgeShape* edgeA, const ktTransform& xfA,
                            const ktCircleShape* circleB, const ktTransform& xfB);

/// Uses the edge's ghost vertices to keep normals from pointing into the neighbouring solid, so
/// that polygons slide over the interior corners of a chain.
void ktCollideEdgeAndPolygon(ktManifold* manifold, const ktEdgeShape* edgeA, const ktTransform& xfA,
                             const ktPolygonShape* polygonB, const ktTransform& xfB);

#endif
