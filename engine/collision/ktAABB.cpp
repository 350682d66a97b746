#include "ktAABB.h"

bool ktAABB::RayCast(ktRayCastOutput* output, const ktRayCastInput& input) const
{
    float tmin = -kt_maxFloat;
    float tmax = kt_maxFloat;

    ktVec2 p = input.p1;
    ktVec2 d = input.p2 - input.p1;
    ktVec2 absD = ktAbs(d);

    ktVec2 normal(0.0f, 0.0f);

    for (int i = 0; i < 2; ++i)
    {
        if (absD[i] < kt_epsilon)
        {
            // Parallel to this slab: a miss unless the start lies within it.
            if (p[i] < lowerBound[i] || upperBound[i] < p[i])
            {
                return false;
            }
        }
        else
        {
            float invD = 1.0f / d[i];
            float t1 = (lowerBound[i] - p[i]) * invD;
            float t2 = (upperBound[i] - p[i]) * invD;

            // s is the sign of the entry face's normal on this axis.
            float s = -1.0f;
            if (t1 > t2)
            {
                float t = t1;
                t1 = t2;
                t2 = t;
                s = 1.0f;
            }

            if (t1 > tmin)
            {
                normal.SetZero();
                normal[i] = s;
                tmin = t1;
            }

            tmax = ktMin(tmax, t2);
            if (tmin > tmax)
            {
                return false;
            }
        }
    }

    // The ray starts inside or behind the box, or the hit lies beyond the allowed fraction.
    if (tmin < 0.0f || input.maxFraction < tmin)
    {
        return false;
    }

    output->fraction = tmin;
    output->normal = normal;
    return true;
}
