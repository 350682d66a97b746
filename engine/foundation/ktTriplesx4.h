// Records of three floats (x, y, z), as a body's velocity (v.x, v.y, w) or pose (c.x, c.y, a) is
// laid out, moved between four records and three SIMD lanes: each record's first two floats are
// one 8-byte access and the pairs are transposed, instead of one access and one insert or extract
// per float. The four-lane solver kernels read and write the bodies of their lanes with these.
#ifndef KT_TRIPLES_X4_H
#define KT_TRIPLES_X4_H

#include "ktSettings.h"

#if defined(__SSE2__)

#include <emmintrin.h>

/// Three lanes (x, y, z) regrouped by lane for writing records: lane l's x and y as one pair, its
/// z apart.
struct ktTriplesx4
{
    __m128 pairs[4];
    __m128 thirds[4];
};

/// x, y and z of records[index[0]], ..., records[index[3]], one lane per record.
template <typename Record>
KT_FORCE_INLINE void ktLoadTriples(const Record* records, const int index[4], __m128* x, __m128* y,
                                   __m128* z)
{
    static_assert(sizeof(Record) == 3 * sizeof(float), "two floats, then a third");
    const float* r0 = reinterpret_cast<const float*>(records + index[0]);
    const float* r1 = reinterpret_cast<const float*>(records + index[1]);
    const float* r2 = reinterpret_cast<const float*>(records + index[2]);
    const float* r3 = reinterpret_cast<const float*>(records + index[3]);
    __m128 p01 =
        _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1))));
    __m128 p23 =
        _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r2)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r3))));
    *x = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    *y = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    *z = _mm_setr_ps(r0[2], r1[2], r2[2], r3[2]);
}

/// The lanes x, y, z regrouped by lane.
KT_FORCE_INLINE ktTriplesx4 ktByLane(__m128 x, __m128 y, __m128 z)
{
    __m128 p01 = _mm_unpacklo_ps(x, y);
    __m128 p23 = _mm_unpackhi_ps(x, y);
    return {{p01, _mm_movehl_ps(p01, p01), p23, _mm_movehl_ps(p23, p23)},
            {z, _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)),
             _mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 2, 2, 2)),
             _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 3, 3))}};
}

/// Writes lane l into `record` as one 8-byte store and one 4-byte store, the widths ktLoadTriples
/// reads with, so that a later load of the record is served from the stores.
template <typename Record>
KT_FORCE_INLINE void ktStoreLane(const ktTriplesx4& t, int l, Record* record)
{
    static_assert(sizeof(Record) == 3 * sizeof(float), "two floats, then a third");
    float* r = reinterpret_cast<float*>(record);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r), _mm_castps_si128(t.pairs[l]));
    _mm_store_ss(r + 2, t.thirds[l]);
}

/// Writes the lanes into records[index[0]], ..., records[index[3]], in lane order (for lanes
/// that share a record, the last has the final word), spelled out so that the lanes stay in
/// registers: a loop over them is not unrolled at every optimisation level.
template <typename Record>
KT_FORCE_INLINE void ktStoreTriples(__m128 x, __m128 y, __m128 z, Record* records,
                                    const int index[4])
{
    const ktTriplesx4 t = ktByLane(x, y, z);
    ktStoreLane(t, 0, records + index[0]);
    ktStoreLane(t, 1, records + index[1]);
    ktStoreLane(t, 2, records + index[2]);
    ktStoreLane(t, 3, records + index[3]);
}

#endif

#endif
