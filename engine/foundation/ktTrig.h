// The engine's own sine, cosine and arc tangent. A rotation's sine and cosine and a rotation's
// angle come from here rather than from the C library, whose results differ between library
// versions and processors (some pick a code path by the instructions the machine has). These are
// built from IEEE additions, multiplications, divisions and integer operations only, evaluated in
// one fixed order, so they give the same bits on every platform that rounds IEEE operations to
// nearest without excess precision. Both are accurate to about half a unit in the last place:
// intermediate results are carried in double precision and rounded to float once.
#ifndef KT_TRIG_H
#define KT_TRIG_H

/// The sine and cosine of an angle in radians, of any magnitude. sin(-0) is -0; an infinite or
/// NaN angle gives NaN for both.
void ktSinCos(float angle, float* sine, float* cosine);

/// ktSinCos of four angles at once, the same bits as four calls: the same double operations in the
/// same order, two angles per SIMD register where the processor has SSE2.
void ktSinCosFour(const float angle[4], float sine[4], float cosine[4]);

/// ktSinCos of eight angles at once, the same bits as eight calls (two ktSinCosFour, in one pass
/// where all eight lie within pi/4).
void ktSinCosEight(const float angle[8], float sine[8], float cosine[8]);

/// The angle in (-pi, pi] of the point (x, y) from the positive x axis, with the C library's
/// conventions for signed zeros and infinities (atan2(+-0, -0) is +-pi, atan2(+-inf, +inf) is
/// +-pi/4, ...); NaN if either argument is NaN.
float ktAtan2(float y, float x);

#endif
