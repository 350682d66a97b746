/*
 * Checks the vector, matrix, rotation, transform and sweep arithmetic on small inputs. Expected
 * values are either worked out by hand or obtained by a round trip, such as multiplying by a
 * matrix and solving back. Degenerate input has its own cases, because the functions are expected
 * to return zeros or finite numbers there. Each test builds its own values, so they can run in any
 * order.
 */
#include "foundation/ktMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Vec2, NormalizeReturnsLengthOrZeroForDegenerateVectors)
{
    struct Case
    {
        ktVec2 in;
        float length;
        ktVec2 out;
    };
    // Normalize changes the vector in place and returns its former length. The 1e-7 and 2e-7 cases
    // lie on either side of kt_epsilon, about 1.19e-7.
    const Case cases[] = {
        {{3.0f, 4.0f}, 5.0f, {0.6f, 0.8f}},
        {{0.0f, 0.0f}, 0.0f, {0.0f, 0.0f}},
        {{1e-7f, 0.0f}, 0.0f, {1e-7f, 0.0f}}, // shorter than epsilon: unchanged
        {{0.0f, -2.0f}, 2.0f, {0.0f, -1.0f}},
        {{2e-7f, 0.0f}, 2e-7f, {1.0f, 0.0f}}, // just above epsilon: normalised
    };
    for (const Case& c : cases)
    {
        ktVec2 v = c.in;
        EXPECT_FLOAT_EQ(v.Normalize(), c.length);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
    }
}

TEST(Mat, SingularSystemsGiveZerosNotInfinities)
{
    // The second column is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
    ktMat22 m22(ktVec2(1.0f, 2.0f), ktVec2(2.0f, 4.0f));
    ktMat22 inv = m22.GetInverse();
    EXPECT_EQ(inv.col1.x, 0.0f);
    EXPECT_EQ(inv.col1.y, 0.0f);
    EXPECT_EQ(inv.col2.x, 0.0f);
    EXPECT_EQ(inv.col2.y, 0.0f);

    // The second column is again twice the first. The upper-left 2x2 block is singular as well,
    // which lets the same matrix serve for Solve22 below.
    ktMat33 singular(ktVec3(1, 2, 3), ktVec3(2, 4, 6), ktVec3(0, 1, 0));
    ktVec3 x = singular.Solve33(ktVec3(1, 1, 1));
    EXPECT_EQ(x.x, 0.0f);
    EXPECT_EQ(x.y, 0.0f);
    EXPECT_EQ(x.z, 0.0f);
    ktVec2 y = singular.Solve22(ktVec2(1, 1));
    EXPECT_EQ(y.x, 0.0f);
    EXPECT_EQ(y.y, 0.0f);

    ktMat33 out;
    // This matrix is not symmetric: its third column is (0, 1, 0) but its third row is (3, 6, 0).
    // The check therefore asks only for finite entries, not for particular values.
    singular.GetSymInverse33(&out);
    for (const ktVec3& c : {out.col1, out.col2, out.col3})
    {
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
    }
}

TEST(Mat, SolversInvertWellConditionedSystems)
{
    // A symmetric positive-definite matrix, as the joints build.
    ktMat33 A(ktVec3(4, 1, 0.5f), ktVec3(1, 3, 0.25f), ktVec3(0.5f, 0.25f, 2));
    ktVec3 xTrue(1.5f, -2.0f, 0.75f);
    // Building the right side from a known solution, here (4.375, -4.3125, 1.75), means the solver
    // must return that solution.
    ktVec3 b = ktMul(A, xTrue);
    ktVec3 x = A.Solve33(b);
    EXPECT_NEAR(x.x, xTrue.x, 1e-5f);
    EXPECT_NEAR(x.y, xTrue.y, 1e-5f);
    EXPECT_NEAR(x.z, xTrue.z, 1e-5f);

    // Solve22 uses only the upper-left block [[4, 1], [1, 3]], whose product with (1, 2) is (6,
    // 7).
    ktVec2 x2 = A.Solve22(ktVec2(4 * 1.0f + 1 * 2.0f, 1 * 1.0f + 3 * 2.0f));
    EXPECT_NEAR(x2.x, 1.0f, 1e-6f);
    EXPECT_NEAR(x2.y, 2.0f, 1e-6f);

    ktMat33 inv;
    A.GetSymInverse33(&inv);
    // The inverse times column j of A must be column j of the identity matrix.
    ktVec3 cols[3] = {ktMul(inv, A.col1), ktMul(inv, A.col2), ktMul(inv, A.col3)};
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_NEAR(cols[j].x, j == 0 ? 1.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(cols[j].y, j == 1 ? 1.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(cols[j].z, j == 2 ? 1.0f : 0.0f, 1e-5f);
    }

    ktMat22 m(ktVec2(2, 1), ktVec2(1, 3));
    ktVec2 p = ktMul(m.GetInverse(), ktMul(m, ktVec2(0.5f, -1.25f)));
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.y, -1.25f, 1e-6f);
}

TEST(Mat, GetInverse22ClearsThirdRowAndColumn)
{
    ktMat33 A(ktVec3(2, 1, 7), ktVec3(1, 3, 8), ktVec3(9, 9, 9));
    // Filled with fives so that the zeros expected below must have been written by the call.
    ktMat33 M(ktVec3(5, 5, 5), ktVec3(5, 5, 5), ktVec3(5, 5, 5));
    A.GetInverse22(&M);
    EXPECT_EQ(M.col1.z, 0.0f);
    EXPECT_EQ(M.col2.z, 0.0f);
    EXPECT_EQ(M.col3.x, 0.0f);
    EXPECT_EQ(M.col3.y, 0.0f);
    EXPECT_EQ(M.col3.z, 0.0f);
    // The 2x2 block is the inverse of [[2, 1], [1, 3]] = 1/5 [[3, -1], [-1, 2]].
    EXPECT_NEAR(M.col1.x, 0.6f, 1e-6f);
    EXPECT_NEAR(M.col2.x, -0.2f, 1e-6f);
    EXPECT_NEAR(M.col1.y, -0.2f, 1e-6f);
    EXPECT_NEAR(M.col2.y, 0.4f, 1e-6f);
}

TEST(Transform, RotationAndTransformProductsAgreeWithComposition)
{
    ktRotation q(0.7f), r(-1.9f);
    // A product adds the angles, giving -1.2. The transposed product subtracts the first from the
    // second, giving -2.6. Both lie within half a turn, so wrapping cannot affect the comparison.
    EXPECT_NEAR(ktMul(q, r).GetAngle(), 0.7f - 1.9f, 1e-6f);
    EXPECT_NEAR(ktMulT(q, r).GetAngle(), -1.9f - 0.7f, 1e-6f);
    EXPECT_NEAR(q.GetXAxis().x, cosf(0.7f), 1e-7f);
    EXPECT_NEAR(q.GetYAxis().x, -sinf(0.7f), 1e-7f);

    ktTransform A(ktVec2(1.0f, -2.0f), ktRotation(0.3f));
    ktTransform B(ktVec2(-0.5f, 4.0f), ktRotation(-1.1f));
    ktVec2 v(2.5f, 0.25f);
    // The product applies B first and then A, the same order as the nested calls.
    ktVec2 viaProduct = ktMul(ktMul(A, B), v);
    ktVec2 viaSteps = ktMul(A, ktMul(B, v));
    EXPECT_NEAR(viaProduct.x, viaSteps.x, 1e-5f);
    EXPECT_NEAR(viaProduct.y, viaSteps.y, 1e-5f);

    ktVec2 back = ktMulT(A, ktMul(A, v));
    EXPECT_NEAR(back.x, v.x, 1e-5f);
    EXPECT_NEAR(back.y, v.y, 1e-5f);

    // ktMulT(A, B) maps into A's frame: A * (A^-1 B) = B.
    ktVec2 rel = ktMul(A, ktMul(ktMulT(A, B), v));
    ktVec2 direct = ktMul(B, v);
    EXPECT_NEAR(rel.x, direct.x, 1e-5f);
    EXPECT_NEAR(rel.y, direct.y, 1e-5f);
}

TEST(Sweep, GetTransformInterpolatesAndPlacesTheBodyOrigin)
{
    ktSweep s;
    // The centre of mass is one unit along the body's x axis, so the origin is c minus the rotated
    // (1, 0). With a zero offset the test could not tell the two points apart.
    s.localCenter.Set(1.0f, 0.0f);
    s.c0.Set(0.0f, 0.0f);
    s.c.Set(4.0f, 2.0f);
    s.a0 = 0.0f;
    s.a = 0.5f * kt_pi;
    s.alpha0 = 0.0f;

    ktTransform xf;
    s.GetTransform(&xf, 0.0f);
    EXPECT_NEAR(xf.p.x, -1.0f, 1e-6f); // origin sits one unit behind the centre of mass
    EXPECT_NEAR(xf.p.y, 0.0f, 1e-6f);

    s.GetTransform(&xf, 1.0f);
    EXPECT_NEAR(xf.q.GetAngle(), 0.5f * kt_pi, 1e-6f);
    EXPECT_NEAR(xf.p.x, 4.0f, 1e-6f); // the local x axis now points up
    EXPECT_NEAR(xf.p.y, 1.0f, 1e-6f);

    // Halfway, the centre is (2, 1) and the angle pi/4, which puts the origin near (1.293, 0.293).
    s.GetTransform(&xf, 0.5f);
    EXPECT_NEAR(xf.p.x, 2.0f - cosf(0.25f * kt_pi), 1e-6f);
    EXPECT_NEAR(xf.p.y, 1.0f - sinf(0.25f * kt_pi), 1e-6f);
}

TEST(Sweep, AdvanceMovesTheStartAndKeepsTheEnd)
{
    ktSweep s;
    s.localCenter.SetZero();
    s.c0.Set(0.0f, 0.0f);
    s.c.Set(10.0f, 0.0f);
    s.a0 = 0.0f;
    s.a = 1.0f;
    s.alpha0 = 0.5f;

    // The fraction covered is (0.75 - 0.5) / (1 - 0.5) = 0.5, so c0.x moves from 0 to 5 and a0
    // from 0 to 0.5.
    s.Advance(0.75f); // half way through the remaining half
    EXPECT_FLOAT_EQ(s.c0.x, 5.0f);
    EXPECT_FLOAT_EQ(s.a0, 0.5f);
    EXPECT_FLOAT_EQ(s.alpha0, 0.75f);
    EXPECT_FLOAT_EQ(s.c.x, 10.0f);
    EXPECT_FLOAT_EQ(s.a, 1.0f);
}

TEST(Sweep, NormalizeShiftsByWholeTurns)
{
    const float twoPi = 6.2831855f;
    struct Case
    {
        float a0, a, a0Out, aOut;
    };
    // Both angles shift by the same whole turns, chosen to bring a0 into [0, 2 pi), so the
    // rotation a - a0 is kept. A start of -0.5 gains one turn, and one already in range stays put.
    const Case cases[] = {
        {-0.5f, 0.5f, twoPi - 0.5f, twoPi + 0.5f},
        {0.25f, 1.0f, 0.25f, 1.0f},
        {3.0f * twoPi + 1.0f, 3.0f * twoPi + 2.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        ktSweep s;
        s.a0 = c.a0;
        s.a = c.a;
        s.Normalize();
        // Floats near 20 are about 1.9e-6 apart, so taking off three turns can leave an error of
        // that order.
        EXPECT_NEAR(s.a0, c.a0Out, 2e-6f);
        EXPECT_NEAR(s.a, c.aOut, 2e-6f);
        EXPECT_GE(s.a0, 0.0f);
        EXPECT_LT(s.a0, twoPi);
    }
}
