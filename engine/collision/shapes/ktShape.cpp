#include "ktShape.h"

// Out of line so that the vtable has one home.
ktShape::~ktShape() {}

void ktShape::ComputeSweptAABB(ktAABB* aabb, const ktTransform& xf1, const ktTransform& xf2,
                               int childIndex) const
{
    ktAABB aabb1, aabb2;
    ComputeAABB(&aabb1, xf1, childIndex);
    ComputeAABB(&aabb2, xf2, childIndex);
    aabb->Combine(aabb1, aabb2);
}
