/*
 * Defines the shared zero vector and two matrix inverses that write their result into a caller's
 * matrix.
 */
#include "ktMath.h"

const ktVec2 ktVec2_zero(0.0f, 0.0f);

void ktMat33::GetInverse22(ktMat33* M) const
{
    float a = col1.x, b = col2.x, c = col1.y, d = col2.y;
    float det = a * d - b * c;
    // A zero determinant is kept, so the products below come out zero instead of infinite.
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }
    M->col1 = ktVec3(det * d, -det * c, 0.0f);
    M->col2 = ktVec3(-det * b, det * a, 0.0f);
    M->col3 = ktVec3(0.0f, 0.0f, 0.0f);
}

void ktMat33::GetSymInverse33(ktMat33* M) const
{
    float det = ktDot(col1, ktCross(col2, col3));
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }

    // Copied before M is written, so M may be this matrix itself.
    float a11 = col1.x, a12 = col2.x, a13 = col3.x;
    float a22 = col2.y, a23 = col3.y;
    float a33 = col3.z;

    M->col1.x = det * (a22 * a33 - a23 * a23);
    M->col1.y = det * (a13 * a23 - a12 * a33);
    M->col1.z = det * (a12 * a23 - a13 * a22);

    // The inverse is symmetric too, so mirrored entries are copied.
    M->col2.x = M->col1.y;
    M->col2.y = det * (a11 * a33 - a13 * a13);
    M->col2.z = det * (a13 * a12 - a11 * a23);

    M->col3.x = M->col1.z;
    M->col3.y = M->col2.z;
    M->col3.z = det * (a11 * a22 - a12 * a12);
}
