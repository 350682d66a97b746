// The order in which a Gauss-Seidel pass visits its constraints.
//
// A pass applies its constraints one after another, each reading and writing the state of its
// bodies. Two constraints on disjoint bodies commute exactly, so every order that keeps, for each
// body, the order of the constraints on it gives the same bits as the order they were added in.
// Among those orders this one puts independent constraints next to each other: each constraint is
// levelled one past the latest earlier constraint on either of its bodies (as-soon-as-possible
// levelling of the dependency graph), and the pass visits the levels in turn. No two constraints
// of one level share a body, so the processor overlaps their dependency chains instead of waiting
// on each body update in turn. Islands solved together never share a body, so their constraints
// interleave level by level.
#ifndef KT_SOLVER_ORDER_H
#define KT_SOLVER_ORDER_H

class ktStackAllocator;

/// Collects the constraints of one pass in the order they were defined, then writes the visiting
/// order. Its arrays come from the stack allocator: it must be destroyed before anything
/// allocated earlier is freed, and the order array given to Write must be older than it.
class ktSolverOrder
{
public:
    /// Room for `capacity` constraints on body slots [0, slotCount).
    ktSolverOrder(int slotCount, int capacity, ktStackAllocator* allocator);
    ~ktSolverOrder();

    ktSolverOrder(const ktSolverOrder&) = delete;
    ktSolverOrder& operator=(const ktSolverOrder&) = delete;

    /// Forgets every constraint, for a new pass whose constraints act on slots [0, slotCount)
    /// again; costs the slots used, not the capacity.
    void Restart(int slotCount);

    /// The next constraint, acting on slots slotA and slotB (which may be equal).
    void Add(int slotA, int slotB);

    /// The next constraint, which must come after everything added before it and before
    /// everything added after it: for constraints whose bodies are not all known by slot.
    void AddBarrier();

    /// Writes the indices (in the order of adding) of the constraints in visiting order, and, when
    /// levels is not null, the level of each of them (levels grow along the order; constraints of
    /// one level share no slot).
    void Write(int* order, int* levels = nullptr) const;

private:
    ktStackAllocator* m_allocator;
    int* m_slotLevel; ///< per slot, the level of the latest constraint on it
    int* m_level;     ///< per constraint, its level (from 1)
    int m_count;
    int m_floor;      ///< the level of the latest barrier
    int m_levelCount; ///< the highest level given so far
};

#endif
