// Time of Impact: a small box swept past a large one along a fixed motion, drawn at the start of
// the motion, at the first time of touching and at the end; nothing is simulated.
#ifndef TIME_OF_IMPACT_H
#define TIME_OF_IMPACT_H

#include "GeometryHelpers.h"
#include "Test.h"

#include "collision/ktTimeOfImpact.h"

class TimeOfImpact : public Test
{
public:
    TimeOfImpact()
    {
        m_shapeA.SetAsBox(25.0f, 5.0f);
        m_shapeB.SetAsBox(2.5f, 2.5f);
    }

    /// The two fixed motions: A stands still, B moves a little and turns a quarter radian at an
    /// angle many turns from zero.
    static void GetSweeps(ktSweep* sweepA, ktSweep* sweepB)
    {
        sweepA->localCenter.SetZero();
        sweepA->c0.Set(24.0f, -60.0f);
        sweepA->c = sweepA->c0;
        sweepA->a0 = 2.95f;
        sweepA->a = sweepA->a0;
        sweepA->alpha0 = 0.0f;

        sweepB->localCenter.SetZero();
        sweepB->c0.Set(53.474274f, -50.252514f);
        sweepB->c.Set(54.595478f, -51.083473f);
        sweepB->a0 = 513.36676f;
        sweepB->a = 513.6278f;
        sweepB->alpha0 = 0.0f;
    }

    /// The time of impact of the two sweeps over the whole motion.
    ktTOIOutput ComputeTimeOfImpact() const
    {
        ktTOIInput input;
        input.proxyA.Set(&m_shapeA, 0);
        input.proxyB.Set(&m_shapeB, 0);
        GetSweeps(&input.sweepA, &input.sweepB);
        input.tMax = 1.0f;

        ktTOIOutput output;
        ktTimeOfImpact(&output, &input);
        return output;
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);

        ktSweep sweepA, sweepB;
        GetSweeps(&sweepA, &sweepB);
        const ktTOIOutput output = ComputeTimeOfImpact();

        m_debugDraw.DrawString(5, m_textLine, "toi = %g", output.t);
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "max toi iters = %d, max root iters = %d",
                               kt_toiMaxIters, kt_toiMaxRootIters);
        m_textLine += 15;

        ktTransform xf;
        sweepA.GetTransform(&xf, 0.0f);
        DrawPolygonAt(&m_debugDraw, m_shapeA, xf, ktColor(0.9f, 0.9f, 0.9f));
        sweepB.GetTransform(&xf, 0.0f);
        DrawPolygonAt(&m_debugDraw, m_shapeB, xf, ktColor(0.5f, 0.9f, 0.5f));
        sweepB.GetTransform(&xf, output.t);
        DrawPolygonAt(&m_debugDraw, m_shapeB, xf, ktColor(0.5f, 0.7f, 0.9f));
        sweepB.GetTransform(&xf, 1.0f);
        DrawPolygonAt(&m_debugDraw, m_shapeB, xf, ktColor(0.9f, 0.5f, 0.5f));
    }

    static Test* Create() { return new TimeOfImpact; }

    ktPolygonShape m_shapeA;
    ktPolygonShape m_shapeB;
};

#endif
