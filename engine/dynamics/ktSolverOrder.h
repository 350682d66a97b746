// The order in which a Gauss-Seidel pass visits its constraints.
//
// A pass applies its constraints one after another, each reading and writing the state of its
// bodies. Two constraints on disjoint bodies commute exactly, so the pass may visit them side by
// side (in SIMD lanes, or on other threads). The order groups a pass into levels, visited in
// turn, whose constraints share no moving body; a body that no constraint moves (static or
// kinematic, no inverse mass) links nothing, since its state never changes. Two orders exist:
//
// - the island order keeps, for each body, the order in which its constraints were defined:
//   each constraint is levelled one past the latest earlier constraint on either of its bodies
//   (as-soon-as-possible levelling of the dependency graph). Its bits are those of solving the
//   constraints one by one in the order the island search found them, but a stack of boxes is a
//   long chain of dependencies: hundreds of levels of one or two constraints each.
// - the colour order folds those levels onto kt_maxColours colours: a constraint takes the level
//   the island order would give it, as its colour (level - 1 modulo kt_maxColours), unless one of
//   its bodies already has a constraint of that colour, in which case it takes the next level
//   whose colour neither body has. A body therefore meets its constraints in definition order
//   within each run of kt_maxColours levels, so Gauss-Seidel still carries an impulse through a
//   stack in one pass as far as the colours reach, and the pass has at most kt_maxColours levels,
//   wide ones in a big island. A constraint whose bodies have every colour taken goes, in
//   definition order, after all colours, one to a level.
// Both are functions of the sequence of Add calls alone, so they do not depend on addresses,
// threads or timing.
#ifndef KT_SOLVER_ORDER_H
#define KT_SOLVER_ORDER_H

#include <cstdint>

class ktStackAllocator;

/// How the passes order the constraints of a step (see above).
enum ktConstraintOrder
{
    kt_islandOrder = 0,
    kt_colourOrder
};

/// The colours of the colour order. Fewer make wider levels; more keep more of the definition
/// order (and measured steadier on tall stacks). At most 32: a slot keeps its colours in 32 bits.
constexpr int kt_maxColours = 32;

/// Collects the constraints of one pass in the order they were defined, then writes the visiting
/// order. Its arrays come from the stack allocator: it must be destroyed before anything
/// allocated earlier is freed, and the order array given to Write must be older than it.
class ktSolverOrder
{
public:
    /// Room for `capacity` constraints on body slots [0, slotCount).
    ktSolverOrder(int slotCount, int capacity, ktStackAllocator* allocator,
                  ktConstraintOrder kind = kt_islandOrder);

    /// Over the caller's arrays, allocating nothing: `slotState` for body slots
    /// [slotBegin, slotEnd) (other entries are left alone, so orders over disjoint slot ranges
    /// may share one array and run on different threads at once), and `levels` with room for
    /// every constraint.
    ktSolverOrder(uint64_t* slotState, int slotBegin, int slotEnd, int* levels,
                  ktConstraintOrder kind);
    ~ktSolverOrder();

    ktSolverOrder(const ktSolverOrder&) = delete;
    ktSolverOrder& operator=(const ktSolverOrder&) = delete;

    /// Forgets every constraint, for a new pass whose constraints act on slots [0, slotCount)
    /// again; costs the slots used, not the capacity.
    void Restart(int slotCount);

    /// The next constraint, acting on slots slotA and slotB (which may be equal). A negative slot
    /// stands for a body the constraint does not move.
    void Add(int slotA, int slotB);

    /// The next constraint, which must come after everything added before it and before
    /// everything added after it: for constraints whose bodies are not all known by slot. Island
    /// order only.
    void AddBarrier();

    /// Writes the indices (in the order of adding) of the constraints in visiting order, and, when
    /// levels is not null, the level of each of them (levels grow along the order; constraints of
    /// one level share no moving body).
    void Write(int* order, int* levels = nullptr) const;

    /// Write with the caller's scratch: `start` has room for GetLevelCount() + 1 entries.
    void Write(int* order, int* levels, int* start) const;

    /// The number of levels given so far.
    int GetLevelCount() const { return m_levelCount; }

private:
    int AddIsland(int slotA, int slotB);
    int AddColour(int slotA, int slotB);

    ktStackAllocator* m_allocator;
    ktConstraintOrder m_kind;
    /// Per slot: the level of the latest constraint on it (island order; in the colour order in
    /// the high 32 bits, with the set of colours its constraints have in the low 32, bit c for
    /// colour c).
    uint64_t* m_slotState;
    int* m_level; ///< per constraint, its level (from 1)
    int m_count;
    int m_floor;      ///< the level of the latest barrier
    int m_levelCount; ///< the highest level given so far
    int m_overflow;   ///< constraints that found every colour taken
};

#endif
