// An island: bodies connected through touching contacts and joints, solved together. The same
// record serves the discrete step and the continuous pass (one small island per time-of-impact
// event). The discrete step gathers all its islands, one after another, into one record and
// solves them in one go: their constraints interleave in the passes, which keeps the processor
// busy where one island alone would be a chain of dependent updates, and each island still gets
// exactly the arithmetic it would get alone.
#ifndef KT_ISLAND_H
#define KT_ISLAND_H

#include "../foundation/ktMath.h"
#include "ktBody.h"
#include "ktTimeStep.h"

#include <cstdint>

class ktContact;
class ktContactListener;
class ktContactSolver;
class ktJoint;
class ktSolverOrder;
class ktStackAllocator;
class ktTaskSystem;
struct ktContactSolverPart;
struct ktStaticSlots;
union ktRevoluteJointLanes;

/// The least work (IslandWork summed over the islands) that a solve shares among threads: below,
/// handing the parts out costs more than solving them side by side saves (a 20-row pyramid, about
/// 3,400, stays on the calling thread; four of them are shared).
constexpr long kt_minSharedWork = 8192;

/// How many parts of similar work a shared solve cuts its islands into per worker (fewer when it
/// has fewer islands).
constexpr int kt_partsPerWorker = 3;

/// What a parallel solve does with a part's bodies on the part's worker once they are stored, while
/// they are still in that core's cache: called with the record's body slots [begin, end) of the
/// part. Static bodies among them have slots in other parts too and must be left alone. Nothing
/// another part touches may be written.
typedef void ktPartFinish(ktBody* const* bodies, int begin, int end, void* context);

/// Where one island of a discrete step lies in the record's arrays.
struct ktIslandRange
{
    int bodyBegin, bodyEnd;
    int contactBegin, contactEnd;
    int jointBegin, jointEnd;
    int staticBegin; ///< its first entry in ktIsland::m_staticSlots
    int staticCount; ///< static bodies among its bodies
};

/// All arrays come from the world's stack allocator and return to it in reverse order, so an
/// island must be destroyed before anything allocated earlier is freed.
class ktIsland
{
public:
    /// bodyCapacity counts body slots: a static body takes one in every island it touches.
    ktIsland(int bodyCapacity, int contactCapacity, int jointCapacity, int islandCapacity,
             ktStackAllocator* allocator, ktContactListener* listener);
    ~ktIsland();

    ktIsland(const ktIsland&) = delete;
    ktIsland& operator=(const ktIsland&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
        m_staticCount = 0;
        m_staticSlotCount = 0;
    }

    /// The caller guarantees the capacities.
    void Add(ktBody* body)
    {
        body->m_islandIndex = m_bodyCount;
        m_bodies[m_bodyCount] = body;
        if (body->m_type == kt_staticBody)
        {
            m_staticSlots[m_staticSlotCount++] = m_bodyCount;
            ++m_staticCount;
        }
        ++m_bodyCount;
    }
    void Add(ktContact* contact)
    {
        m_contacts[m_contactCount] = contact;
        ++m_contactCount;
    }
    void Add(ktJoint* joint)
    {
        m_joints[m_jointCount] = joint;
        ++m_jointCount;
    }

    /// Starts the islands of a discrete step. The contact solver (room for every contact, on the
    /// record's slots) and the joint order (room for every joint) are the caller's, allocated after
    /// the record and destroyed before it. Gravity is read as each island is set up. With defer,
    /// islands are set up in SolveStep where they can be (on the task system's workers, if it
    /// gets one), each with the bits it gets when set up as it closes.
    void BeginStep(const ktTimeStep& step, const ktVec2* gravity, ktContactSolver* contactSolver,
                   ktSolverOrder* jointOrder, bool defer = false);

    /// The function a parallel solve calls for each part's bodies (see ktPartFinish); none when
    /// null. A solve on the calling thread calls nothing.
    void SetPartFinish(ktPartFinish* finish, void* context)
    {
        m_finish = finish;
        m_finishContext = context;
    }

    /// Closes the island added since the last EndIsland and, unless it is deferred, sets it up:
    /// integrates its velocities and initialises its contacts and joints (warm starting included)
    /// with the island indices its bodies hold now, before a later island gives a shared static
    /// body another slot. The initialisation time is added to profile->solveInit.
    void EndIsland(ktProfile* profile);

    /// Solves the islands closed since BeginStep or the last SolveStep: velocity iterations,
    /// position integration, position iterations until each island converges, then, island by
    /// island, PostSolve and, where *allowSleep (read after the island's PostSolve) permits, sleep
    /// for the islands whose bodies have all rested long enough. Then empties the record, so that
    /// the step's further islands may follow. The phase times are added to profile.
    /// With a task system, groups of whole islands are solved on its workers, each island with the
    /// arithmetic it gets alone; PostSolve and sleep follow on the calling thread, island by
    /// island, once every island is solved. Returns whether the islands were solved in parts, each
    /// part's bodies then handed to the part finish.
    bool SolveStep(ktProfile* profile, const bool* allowSleep, ktTaskSystem* tasks = nullptr);

    /// Resolves one time-of-impact event: moves the two event bodies (island indices toiIndexA and
    /// toiIndexB) out of overlap, then lets the whole island move for the rest of the step.
    void SolveTOI(const ktTimeStep& subStep, int toiIndexA, int toiIndexB);

    /// PostSolve for contacts [begin, end) with the impulses the solver accumulated, whose
    /// constraints they are.
    void Report(const ktContactSolver& solver, int begin, int end);

    ktStackAllocator* m_allocator;
    ktContactListener* m_listener;

    ktBody** m_bodies;
    /// The slots of the static bodies among m_bodies, in slot order: those that later passes
    /// treat apart are found without visiting every body.
    int* m_staticSlots;
    int m_staticSlotCount;
    ktContact** m_contacts;
    ktJoint** m_joints;

    ktPosition* m_positions;
    ktVelocity* m_velocities;

    int m_bodyCount;
    int m_jointCount;
    int m_contactCount;
    int m_staticCount; ///< static bodies added since the last EndIsland or Clear

    int m_bodyCapacity;
    int m_contactCapacity;
    int m_jointCapacity;
    int m_islandCapacity;

    // The islands of a discrete step, and per island whether its position iterations converged,
    // its worst separation and its joints' verdict in the current position iteration.
    ktIslandRange* m_ranges;
    bool* m_solved;
    bool* m_jointsOkay;
    float* m_minSeparations;
    float* m_minSleepTimes; ///< per island, its bodies' least sleep time when m_sleepAhead
    bool m_sleepAhead;      ///< whether the parts of a parallel solve update the sleep times
    int m_islandCount;

    int* m_jointIslands; ///< per joint, its island
    int* m_jointOrder;   ///< joint indices in visiting order
    bool* m_initialised; ///< per island, whether it is set up; false only while deferred
    bool m_defer;        ///< whether islands that can wait are set up in SolveStep
    int m_slotCount;     ///< one past the highest body slot of the constraints set up so far
    int* m_jointPlan;    ///< the joint passes' plan of m_jointOrder (see ktPlanJointLanes)
    ktRevoluteJointLanes* m_jointLanes; ///< the joint passes' lanes, a quarter of the joints

    ktTimeStep m_step;
    const ktVec2* m_gravity;
    ktContactSolver* m_contactSolver;
    ktSolverOrder* m_jointOrderBuilder;
    ktPartFinish* m_finish;
    void* m_finishContext;

private:
    /// Per island, indexed by island: whether its position iterations converged, and its worst
    /// separation and its joints' verdict in the current position iteration.
    struct PositionState
    {
        bool* solved;
        bool* jointsOkay;
        float* minSeparations;
    };

    /// Consecutive islands solved by one worker of a parallel solve, with the range of their
    /// joints in m_jointOrder and their part of the contact solver.
    struct Part
    {
        int islandBegin, islandEnd;
        int jointOrderBegin, jointOrderEnd;
        ktContactSolverPart* contacts;
        PositionState positions; ///< the part's own, apart from every other part's cache lines
        long work;               ///< IslandWork summed over its islands
        float initTime;          ///< set-up and ordering (ms)
        float velocityTime;      ///< velocity iterations and the impulses' store (ms)
    };

    /// Integrates the velocities of island `island` and initialises its contacts (their static
    /// bodies' slots from `statics`) and joints; returns one past the highest slot its contacts
    /// use. Touches nothing of other islands.
    int InitIsland(int island, const ktStaticSlots& statics);

    /// Sets up the deferred islands among [islandBegin, islandEnd); returns one past the highest
    /// slot their contacts use.
    int InitDeferred(int islandBegin, int islandEnd);

    /// Adds joint i, whose bodies hold their slots of its island, to the joint order.
    void OrderJoint(int i);

    /// The first step of the discrete solve: gravity, forces and damping into the velocity array.
    void IntegrateVelocities(const ktIslandRange& range);

    /// The velocity iterations of the joints m_jointOrder[jointOrderBegin, jointOrderEnd) and of
    /// the contact solver's part (all of it when null), then the impulses' store.
    void SolveVelocities(const ktSolverData& solverData, int jointOrderBegin, int jointOrderEnd,
                         ktContactSolverPart* contacts);

    /// The position iterations of islands [islandBegin, islandEnd), with their joints and their
    /// part of the contact solver (all of it when null); marks in state.solved the islands that
    /// converged.
    void SolvePositions(const ktSolverData& solverData, int islandBegin, int islandEnd,
                        int jointOrderBegin, int jointOrderEnd, ktContactSolverPart* contacts,
                        const PositionState& state);

    /// SolveStep's solve on the task system: the islands cut into parts, each part set up,
    /// ordered and solved by one worker.
    void SolveParts(ktProfile* profile, const ktSolverData& solverData, ktTaskSystem* tasks);

    /// One part of SolveParts, from its deferred set-up to the store of its moving bodies;
    /// `slotState` is shared by the parts (each uses its own slots), `scratch` is the part's own
    /// (room for twice its contacts, plus one).
    void SolvePart(Part* part, const ktSolverData& solverData, uint64_t* slotState, int* scratch);

    /// Stores the static bodies' slots, which parts solved at once skip.
    void StoreStatics();

    /// The work of island r: eight visits per constraint (the iterations) and one per body.
    long IslandWork(int r) const;

    /// Whether the islands are worth solving in parts: enough work, and no island with more than
    /// three quarters of it, which one worker would solve while the others wait.
    bool IsShareable() const;

    /// Gives each part a position state of its own in `block` (PositionBlockSize bytes), apart
    /// from the others' cache lines: the position iterations update an island's worst
    /// separation for every contact, which on a line shared with other parts' islands would
    /// bounce between their cores.
    void PlacePositionStates(Part* parts, int partCount, char* block) const;
    static int PositionBlockSize(int islandCount, int partCount);

    /// Writes the indices of the parts into byWork, largest work first.
    static void SortByWork(const Part* parts, int partCount, int* byWork);

    /// Cuts the islands into at most `capacity` parts of similar work; returns their number.
    int CutParts(Part* parts, ktContactSolverPart* contactParts, int capacity) const;

    /// PostSolve, then sleep, island by island.
    void ReportAndSleep(const bool* allowSleep);

    /// Advances the sleep time of the island's slow bodies and resets the others'; returns the
    /// least. Touches none of its static bodies, which other islands share.
    float UpdateSleepTimes(const ktIslandRange& range) const;

    /// Puts the island to sleep once all its bodies have been slow long enough (minSleepTime,
    /// from UpdateSleepTimes) and its position iterations converged.
    void Sleep(const ktIslandRange& range, float minSleepTime, bool positionSolved);

    /// Advances the poses of bodies [begin, end) by h with the per-step speed limits, which scale
    /// the velocity down too.
    void IntegratePositions(int begin, int end, float h);

    /// Writes the solved positions and velocities of bodies [begin, end) back into the bodies and
    /// their transforms.
    /// With skipStatic the static bodies are left alone (a static body has a slot in every island
    /// it touches, so parts solved at once would write it together).
    void StoreBodies(int begin, int end, bool skipStatic = false);
};

#endif
