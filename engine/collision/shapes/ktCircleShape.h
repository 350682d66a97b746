#ifndef KT_CIRCLE_SHAPE_H
#define KT_CIRCLE_SHAPE_H

#include "ktShape.h"

/// A solid disc of radius m_radius centred at m_p.
class ktCircleShape : public ktShape
{
public:
    ktCircleShape();

    ktShape* Clone(ktBlockAllocator* allocator) const override;
    int GetChildCount() const override;
    bool TestPoint(const ktTransform& xf, const ktVec2& p) const override;
    bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input, const ktTransform& xf,
                 int childIndex) const override;
    void ComputeAABB(ktAABB* aabb, const ktTransform& xf, int childIndex) const override;
    void ComputeMass(ktMassData* massData, float density) const override;

    /// Centre in the body frame.
    ktVec2 m_p;
};

#endif
