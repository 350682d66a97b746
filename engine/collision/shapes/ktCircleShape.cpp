#include "ktCircleShape.h"

#include "../../foundation/ktBlockAllocator.h"

#include <new>

ktCircleShape::ktCircleShape()
{
    m_type = e_circle;
    m_radius = 0.0f;
    m_p.SetZero();
}

ktShape* ktCircleShape::Clone(ktBlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(ktCircleShape));
    return new (mem) ktCircleShape(*this);
}

int ktCircleShape::GetChildCount() const
{
    return 1;
}

bool ktCircleShape::TestPoint(const ktTransform& xf, const ktVec2& p) const
{
    ktVec2 d = p - ktMul(xf, m_p);
    return ktDot(d, d) <= m_radius * m_radius;
}

// Solves |s + t d| = r for the smaller root t, with s = p1 - centre and d = p2 - p1.
bool ktCircleShape::RayCast(ktRayCastOutput* output, const ktRayCastInput& input,
                            const ktTransform& xf, int /*childIndex*/) const
{
    ktVec2 position = ktMul(xf, m_p);
    ktVec2 s = input.p1 - position;
    float b = ktDot(s, s) - m_radius * m_radius;

    ktVec2 d = input.p2 - input.p1;
    float c = ktDot(s, d);
    float rr = ktDot(d, d);
    float sigma = c * c - rr * b;

    // Negative discriminant: the line misses. rr is a squared length, so only a ray of no length
    // (which cannot reach a fraction) is refused here: a threshold on it would lose rays shorter
    // than its square root, which polygons and edges still hit.
    if (sigma < 0.0f || rr <= 0.0f)
    {
        return false;
    }

    float a = -(c + sqrtf(sigma));

    // A negative root means the ray starts inside the circle.
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * d;
        output->normal.Normalize();
        return true;
    }
    return false;
}

void ktCircleShape::ComputeAABB(ktAABB* aabb, const ktTransform& xf, int /*childIndex*/) const
{
    ktVec2 p = ktMul(xf, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void ktCircleShape::ComputeMass(ktMassData* massData, float density) const
{
    massData->mass = density * kt_pi * m_radius * m_radius;
    massData->center = m_p;
    // Inertia about the centre plus the parallel-axis term to the shape origin.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + ktDot(m_p, m_p));
}
