// Global tuning constants, the version record and the platform hooks through which the engine
// allocates memory and writes log text.
//
// Sections: numeric constants - collision - dynamics - sleep - version - platform hooks.
#ifndef KT_SETTINGS_H
#define KT_SETTINGS_H

#include <atomic>
#include <cfloat>
#include <cstddef>

// -------------------------------------------------------------------------------- numeric
// constants

/// Initial value of running minima and of searches that have found nothing yet.
constexpr float kt_maxFloat = FLT_MAX;
/// Degeneracy threshold for lengths and denominators (the float machine epsilon).
constexpr float kt_epsilon = FLT_EPSILON;
constexpr float kt_pi = 3.14159265359f;

// -------------------------------------------------------------------------------------- collision

/// Points in a contact manifold.
constexpr int kt_maxManifoldPoints = 2;
/// Vertices of a convex polygon; longer inputs are cut to this many.
constexpr int kt_maxPolygonVertices = 8;
/// Margin (length units) added on every side of a fat box in the dynamic tree, so that a proxy can
/// move a little without the tree being updated. Every pair of fat boxes that overlap keeps a
/// contact, touching or not, so the margin also sets how many idle contacts a world holds: 0.05
/// keeps a tenth (a resting pile of boxes) to a third (falling circles, dropped pyramids) fewer
/// than 0.1 among half-metre bodies, at the price of about a tenth more tree updates for swinging
/// chains.
constexpr float kt_aabbExtension = 0.05f;
/// Factor on a proxy's displacement when its fat box is extended in the direction of motion.
constexpr float kt_aabbMultiplier = 2.0f;
/// Collision and constraint tolerance (length units), chosen to be numerically significant but
/// visually insignificant.
constexpr float kt_linearSlop = 0.005f;
/// Angular tolerance (radians).
constexpr float kt_angularSlop = 2.0f / 180.0f * kt_pi;
/// Skin radius of polygons and edges: keeps polygons apart so that the manifold routines need not
/// handle deep overlap, and continuous collision has room to stop before the core shapes touch.
constexpr float kt_polygonRadius = 2.0f * kt_linearSlop;
/// Time-of-impact sub-steps a contact may take in one step.
constexpr int kt_maxSubSteps = 8;

// --------------------------------------------------------------------------------------- dynamics

/// Contacts in a time-of-impact island; its body capacity is twice this.
constexpr int kt_maxTOIContacts = 32;
/// Relative normal speed (length units per second) below which collisions are inelastic.
constexpr float kt_velocityThreshold = 1.0f;
/// Largest position correction per iteration (length units); prevents overshoot.
constexpr float kt_maxLinearCorrection = 0.2f;
/// Largest angular correction per iteration (radians).
constexpr float kt_maxAngularCorrection = 8.0f / 180.0f * kt_pi;
/// Largest translation of a body in one step (length units); keeps the solver numerically stable.
constexpr float kt_maxTranslation = 2.0f;
constexpr float kt_maxTranslationSquared = kt_maxTranslation * kt_maxTranslation;
/// Largest rotation of a body in one step (radians).
constexpr float kt_maxRotation = 0.5f * kt_pi;
constexpr float kt_maxRotationSquared = kt_maxRotation * kt_maxRotation;
/// Fraction of the overlap resolved per position iteration; smaller is softer, larger overshoots.
constexpr float kt_baumgarte = 0.2f;
/// The same for the time-of-impact position solver.
constexpr float kt_toiBaumgarte = 0.75f;

// ------------------------------------------------------------------------------------------ sleep

/// Seconds a body must rest before it may sleep.
constexpr float kt_timeToSleep = 0.5f;
/// Linear speed under which a body counts as resting.
constexpr float kt_linearSleepTolerance = 0.01f;
/// Angular speed under which a body counts as resting.
constexpr float kt_angularSleepTolerance = 2.0f / 180.0f * kt_pi;

// ---------------------------------------------------------------------------------------- version

/// A semantic version: major changes break the interface, minor ones add to it, revisions fix.
struct ktVersion
{
    int major;    ///< incompatible interface changes
    int minor;    ///< compatible additions
    int revision; ///< fixes
};

/// The engine's version, 2.2.2.
extern ktVersion kt_version;

// --------------------------------------------------------------------------------- platform hooks

/// All variable-size engine memory comes from here: the C library's malloc, no zero-fill and no
/// failure handling.
void* ktAlloc(int size);

/// Returns memory obtained from ktAlloc.
void ktFree(void* mem);

/// printf-style text to standard output: no prefix, no newline added, no flush.
void ktLog(const char* format, ...);

/// Asks the compiler to inline a hot kernel even where its size would keep it out of line: the
/// solver loops call their per-constraint kernels once per constraint and iteration.
#if defined(__GNUC__)
#define KT_FORCE_INLINE inline __attribute__((always_inline))
#else
#define KT_FORCE_INLINE inline
#endif

/// Contract checks. A debug build stops at a broken contract with a message that names it; a
/// release build (NDEBUG) compiles the check out and behaves exactly as the engine describes.
#ifdef NDEBUG
#define ktAssert(condition, contract) ((void)0)
#else
#define ktAssert(condition, contract)                                                              \
    ((condition) ? (void)0 : ktContractBroken(contract, #condition, __FILE__, __LINE__))
#endif

/// Reports a broken contract on standard error and aborts.
[[noreturn]] void ktContractBroken(const char* contract, const char* condition, const char* file,
                                   int line);

/// Number of ktAlloc calls since program start, on every thread: an atomic counter, so that worlds
/// stepped on several threads at once count without a race. Observability only: it lets tests prove
/// that a steady-state step takes nothing from the heap.
extern std::atomic<long> ktAllocCount;

#endif
