// The engine's linear-algebra vocabulary: 2- and 3-vectors, 2x2 and 3x3 matrices, rotations stored
// as sine and cosine, rigid transforms and the motion sweep used by continuous collision.
//
// Sections: vectors - matrices - rotation and transform - sweep - free functions - sweep (inline).
//
// Everything is an inline value type on the hot paths of the solver and the collision routines: no
// operation allocates and none checks its inputs for NaN or infinity.
#ifndef KT_MATH_H
#define KT_MATH_H

#include "ktSettings.h"
#include "ktTrig.h"

#include <climits>
#include <cmath>

// ---------------------------------------------------------------------------------------- vectors

/// A 2-D column vector. Default construction leaves the fields uninitialised on purpose: the solver
/// fills large arrays of these and zeroing them first would be wasted work.
struct ktVec2
{
    ktVec2() = default;
    /// The vector (xIn, yIn).
    ktVec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    /// Sets every component to zero.
    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
    }
    /// Sets both components.
    void Set(float xIn, float yIn)
    {
        x = xIn;
        y = yIn;
    }

    /// The opposite vector.
    ktVec2 operator-() const { return ktVec2(-x, -y); }
    /// Component i: 0 is x, 1 is y; no other index is valid.
    float operator[](int i) const { return (&x)[i]; }
    /// Component i, writable: 0 is x, 1 is y; no other index is valid.
    float& operator[](int i) { return (&x)[i]; }

    /// Adds v component-wise.
    void operator+=(const ktVec2& v)
    {
        x += v.x;
        y += v.y;
    }
    /// Subtracts v component-wise.
    void operator-=(const ktVec2& v)
    {
        x -= v.x;
        y -= v.y;
    }
    /// Scales by a.
    void operator*=(float a)
    {
        x *= a;
        y *= a;
    }

    /// Euclidean length.
    float Length() const { return sqrtf(x * x + y * y); }
    /// Squared length: cheaper than Length when only comparing.
    float LengthSquared() const { return x * x + y * y; }

    /// Scales to unit length and returns the former length. A vector shorter than kt_epsilon is
    /// left unchanged and 0 is returned: callers use that 0 as the test for a degenerate direction.
    float Normalize()
    {
        float length = Length();
        if (length < kt_epsilon)
        {
            return 0.0f;
        }
        float invLength = 1.0f / length;
        x *= invLength;
        y *= invLength;
        return length;
    }

    /// The components.
    ///@{
    float x, y;
    ///@}
};

/// A 3-D column vector, used by the joints' 3x3 systems.
struct ktVec3
{
    ktVec3() = default;
    /// The vector (xIn, yIn, zIn).
    ktVec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    /// Sets every component to zero.
    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
    /// Sets all three components.
    void Set(float xIn, float yIn, float zIn)
    {
        x = xIn;
        y = yIn;
        z = zIn;
    }

    /// The opposite vector.
    ktVec3 operator-() const { return ktVec3(-x, -y, -z); }

    /// Adds v component-wise.
    void operator+=(const ktVec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    /// Subtracts v component-wise.
    void operator-=(const ktVec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    /// Scales by s.
    void operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
    }

    /// The components.
    ///@{
    float x, y, z;
    ///@}
};

/// The zero vector, set by a static initialiser at program start.
extern const ktVec2 ktVec2_zero;

// --------------------------------------------------------------------------------------- matrices

/// A 2x2 matrix stored by columns: element (row i, column j) is component i of column j.
struct ktMat22
{
    ktMat22() = default;
    /// The matrix with columns c1 and c2.
    ktMat22(const ktVec2& c1, const ktVec2& c2) : col1(c1), col2(c2) {}

    /// Sets the identity matrix.
    void SetIdentity()
    {
        col1.x = 1.0f;
        col2.x = 0.0f;
        col1.y = 0.0f;
        col2.y = 1.0f;
    }
    /// Sets every component to zero.
    void SetZero()
    {
        col1.SetZero();
        col2.SetZero();
    }

    /// The inverse; a singular matrix gives the zero matrix rather than infinities.
    ktMat22 GetInverse() const
    {
        float a = col1.x, b = col2.x, c = col1.y, d = col2.y;
        float det = a * d - b * c;
        if (det != 0.0f)
        {
            det = 1.0f / det;
        }
        ktMat22 B;
        B.col1.x = det * d;
        B.col2.x = -det * b;
        B.col1.y = -det * c;
        B.col2.y = det * a;
        return B;
    }

    /// The columns.
    ///@{
    ktVec2 col1, col2;
    ///@}
};

/// A 3x3 matrix stored by columns. Its solvers return zeros for singular systems.
struct ktMat33
{
    ktMat33() = default;
    /// The matrix with columns c1, c2 and c3.
    ktMat33(const ktVec3& c1, const ktVec3& c2, const ktVec3& c3) : col1(c1), col2(c2), col3(c3) {}

    /// Sets every component to zero.
    void SetZero()
    {
        col1.SetZero();
        col2.SetZero();
        col3.SetZero();
    }

    /// Solves A x = b by Cramer's rule.
    ktVec3 Solve33(const ktVec3& b) const;

    /// Solves the upper-left 2x2 block only.
    ktVec2 Solve22(const ktVec2& b) const;

    /// Writes the inverse of the upper-left 2x2 block into M and zeroes the rest of M.
    void GetInverse22(ktMat33* M) const;

    /// Writes the inverse of this symmetric matrix into M, reading only the upper triangle.
    void GetSymInverse33(ktMat33* M) const;

    /// The columns.
    ///@{
    ktVec3 col1, col2, col3;
    ///@}
};

// ------------------------------------------------------------------------ rotation and transform

/// A rotation stored as its sine and cosine, so that the trigonometric functions of a body's angle
/// are evaluated once per step.
struct ktRotation
{
    ktRotation() = default;
    /// The rotation by angle (rad).
    explicit ktRotation(float angle) { Set(angle); }

    /// The engine's own sine and cosine, not the C library's: the same bits on every platform.
    void Set(float angle) { ktSinCos(angle, &s, &c); }
    /// Sets the zero rotation.
    void SetIdentity()
    {
        s = 0.0f;
        c = 1.0f;
    }
    /// The angle in [-pi, pi] (rad).
    float GetAngle() const { return ktAtan2(s, c); }
    /// The rotated x axis.
    ktVec2 GetXAxis() const { return ktVec2(c, s); }
    /// The rotated y axis.
    ktVec2 GetYAxis() const { return ktVec2(-s, c); }

    /// Sine and cosine of the angle.
    ///@{
    float s, c;
    ///@}
};

/// A rigid transform: maps body coordinates to world coordinates.
struct ktTransform
{
    ktTransform() = default;
    /// The transform that rotates by rotation, then translates by position.
    ktTransform(const ktVec2& position, const ktRotation& rotation) : p(position), q(rotation) {}

    /// Sets the identity: no translation, no rotation.
    void SetIdentity()
    {
        p.SetZero();
        q.SetIdentity();
    }
    /// Sets the translation (m) and the rotation angle (rad).
    void Set(const ktVec2& position, float angle)
    {
        p = position;
        q.Set(angle);
    }

    ktVec2 p;     ///< translation (m)
    ktRotation q; ///< rotation
};

// ------------------------------------------------------------------------------------------ sweep

/// The motion of a body's centre of mass over one step. (c0, a0) is the pose at the step fraction
/// alpha0 in [0, 1); (c, a) is the pose at the end of the step. Centres are world points.
struct ktSweep
{
    /// The body transform at the fraction beta in [0, 1] of the step.
    void GetTransform(ktTransform* xf, float beta) const;

    /// Moves the start of the sweep forward to the step fraction alpha (alpha0 <= alpha < 1),
    /// keeping the end pose.
    void Advance(float alpha);

    /// Shifts both angles by a whole number of turns so that a0 lies in [0, 2 pi).
    void Normalize();

    ktVec2 localCenter; ///< centre of mass in body coordinates (m)
    /// World centre of mass at alpha0 and at the end of the step (m).
    ///@{
    ktVec2 c0, c;
    ///@}
    /// World angle at alpha0 and at the end of the step (rad).
    ///@{
    float a0, a;
    ///@}
    float alpha0; ///< fraction of the step at which c0 and a0 hold, in [0, 1)
};

// --------------------------------------------------------------------------------- free functions

inline float ktDot(const ktVec2& a, const ktVec2& b)
{
    return a.x * b.x + a.y * b.y;
}

inline float ktCross(const ktVec2& a, const ktVec2& b)
{
    return a.x * b.y - a.y * b.x;
}

inline ktVec2 ktCross(const ktVec2& a, float s)
{
    return ktVec2(s * a.y, -s * a.x);
}

inline ktVec2 ktCross(float s, const ktVec2& a)
{
    return ktVec2(-s * a.y, s * a.x);
}

inline ktVec2 operator+(const ktVec2& a, const ktVec2& b)
{
    return ktVec2(a.x + b.x, a.y + b.y);
}

inline ktVec2 operator-(const ktVec2& a, const ktVec2& b)
{
    return ktVec2(a.x - b.x, a.y - b.y);
}

inline ktVec2 operator*(float s, const ktVec2& a)
{
    return ktVec2(s * a.x, s * a.y);
}

inline bool operator==(const ktVec2& a, const ktVec2& b)
{
    return a.x == b.x && a.y == b.y;
}

inline float ktDistanceSquared(const ktVec2& a, const ktVec2& b)
{
    ktVec2 c = a - b;
    return ktDot(c, c);
}

inline float ktDot(const ktVec3& a, const ktVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline ktVec3 ktCross(const ktVec3& a, const ktVec3& b)
{
    return ktVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The joint solvers call these in every iteration; inline, they cost no call.
inline ktVec3 ktMat33::Solve33(const ktVec3& b) const
{
    float det = ktDot(col1, ktCross(col2, col3));
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }
    ktVec3 x;
    x.x = det * ktDot(b, ktCross(col2, col3));
    x.y = det * ktDot(col1, ktCross(b, col3));
    x.z = det * ktDot(col1, ktCross(col2, b));
    return x;
}

inline ktVec2 ktMat33::Solve22(const ktVec2& b) const
{
    float a11 = col1.x, a12 = col2.x, a21 = col1.y, a22 = col2.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }
    return ktVec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

inline ktVec3 operator+(const ktVec3& a, const ktVec3& b)
{
    return ktVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline ktVec3 operator-(const ktVec3& a, const ktVec3& b)
{
    return ktVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline ktVec3 operator*(float s, const ktVec3& a)
{
    return ktVec3(s * a.x, s * a.y, s * a.z);
}

inline ktVec2 ktMul(const ktMat22& A, const ktVec2& v)
{
    return ktVec2(A.col1.x * v.x + A.col2.x * v.y, A.col1.y * v.x + A.col2.y * v.y);
}

inline ktVec3 ktMul(const ktMat33& A, const ktVec3& v)
{
    return v.x * A.col1 + v.y * A.col2 + v.z * A.col3;
}

/// The upper-left 2x2 block of A times v.
inline ktVec2 ktMul22(const ktMat33& A, const ktVec2& v)
{
    return ktVec2(A.col1.x * v.x + A.col2.x * v.y, A.col1.y * v.x + A.col2.y * v.y);
}

inline ktVec2 ktMul(const ktRotation& q, const ktVec2& v)
{
    return ktVec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}

/// The inverse rotation of v.
inline ktVec2 ktMulT(const ktRotation& q, const ktVec2& v)
{
    return ktVec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}

/// The rotation by the sum of both angles.
inline ktRotation ktMul(const ktRotation& q, const ktRotation& r)
{
    ktRotation qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}

/// The rotation by r's angle minus q's.
inline ktRotation ktMulT(const ktRotation& q, const ktRotation& r)
{
    ktRotation qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}

inline ktVec2 ktMul(const ktTransform& T, const ktVec2& v)
{
    float x = (T.q.c * v.x - T.q.s * v.y) + T.p.x;
    float y = (T.q.s * v.x + T.q.c * v.y) + T.p.y;
    return ktVec2(x, y);
}

inline ktVec2 ktMulT(const ktTransform& T, const ktVec2& v)
{
    float px = v.x - T.p.x;
    float py = v.y - T.p.y;
    return ktVec2(T.q.c * px + T.q.s * py, -T.q.s * px + T.q.c * py);
}

inline ktTransform ktMul(const ktTransform& A, const ktTransform& B)
{
    return ktTransform(ktMul(A.q, B.p) + A.p, ktMul(A.q, B.q));
}

/// B expressed in A's frame.
inline ktTransform ktMulT(const ktTransform& A, const ktTransform& B)
{
    return ktTransform(ktMulT(A.q, B.p - A.p), ktMulT(A.q, B.q));
}

inline float ktAbs(float a)
{
    return a > 0.0f ? a : -a;
}

inline ktVec2 ktAbs(const ktVec2& a)
{
    return ktVec2(ktAbs(a.x), ktAbs(a.y));
}

inline float ktMin(float a, float b)
{
    return a < b ? a : b;
}

inline float ktMax(float a, float b)
{
    return a > b ? a : b;
}

inline ktVec2 ktMin(const ktVec2& a, const ktVec2& b)
{
    return ktVec2(ktMin(a.x, b.x), ktMin(a.y, b.y));
}

inline ktVec2 ktMax(const ktVec2& a, const ktVec2& b)
{
    return ktVec2(ktMax(a.x, b.x), ktMax(a.y, b.y));
}

inline float ktClamp(float a, float low, float high)
{
    return ktMax(low, ktMin(a, high));
}

/// Adds amount (>= 0) to a statistics counter that only grows, stopping at INT_MAX instead of
/// overflowing: in a long-running process the counter then reads "at least INT_MAX".
inline void ktCountUp(int& counter, int amount)
{
    counter = counter < INT_MAX - amount ? counter + amount : INT_MAX;
}

// ------------------------------------------------------------------------------ sweep (inline)

inline void ktSweep::GetTransform(ktTransform* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    float angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);

    // Shift from the centre of mass to the body origin.
    xf->p -= ktMul(xf->q, localCenter);
}

inline void ktSweep::Advance(float alpha)
{
    float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

inline void ktSweep::Normalize()
{
    const float twoPi = 2.0f * kt_pi;
    float d = twoPi * floorf(a0 / twoPi);
    a0 -= d;
    a -= d;
}

#endif
