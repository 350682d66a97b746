// Debug builds stop at a broken contract with a message naming it; release builds compile the
// checks out, so these tests only run where NDEBUG is not defined.
#include "WorldTestUtil.h"

#include "collision/ktDynamicTree.h"
#include "collision/shapes/ktChainShape.h"
#include "foundation/ktGrowableStack.h"
#include "foundation/ktStackAllocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifdef NDEBUG
// Release builds still report one test here, marked as skipped with a reason, so the test name
// doesn't silently vanish from the run.
TEST(ContractDeathTest, CheckedInDebugBuildsOnly)
{
    GTEST_SKIP() << "contracts are compiled out";
}
#else
// Table-driven: each entry pairs the text a contract must print with a lambda that breaks it.
// EXPECT_DEATH runs the lambda in a child process, so a stop there ends only the child and the
// loop goes on to the next entry.
TEST(ContractDeathTest, BrokenContractsStopWithTheirName)
{
    // In this style the child starts the test binary again and runs this test up to the death
    // check, instead of going on from a bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        // Used by EXPECT_DEATH as a regular expression searched for in the child's error output,
        // so a fragment of the message is enough, but characters special to regular expressions
        // would need escaping.
        const char* contract;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"at least three hull vertices",
         []
         {
             // Three distinct points, but all on the line y = x, so the hull has only two corners.
             ktVec2 collinear[3] = {{0, 0}, {1, 1}, {2, 2}};
             ktPolygonShape polygon;
             polygon.Set(collinear, 3);
         }},
        {"freed in reverse order",
         []
         {
             auto stack = std::make_unique<ktStackAllocator>();
             void* first = stack->Allocate(16);
             // This second block lies on top, so freeing the first one before it breaks the order.
             stack->Allocate(16);
             stack->Free(first);
         }},
        {"Pop is not called on an empty stack",
         []
         {
             ktGrowableStack<int, 4> stack;
             stack.Pop();
         }},
        {"destroyed through the body it belongs to",
         []
         {
             ktWorld world(ktVec2(0.0f, -10.0f));
             ktBodyDef bd;
             ktBody* a = world.CreateBody(&bd);
             ktBody* b = world.CreateBody(&bd);
             ktCircleShape circle;
             circle.m_radius = 1.0f;
             ktFixture* fixture = a->CreateFixture(&circle, 1.0f);
             b->DestroyFixture(fixture);
         }},
        {"a chain is created once",
         []
         {
             ktVec2 v[3] = {{0, 0}, {1, 0}, {1, 1}};
             ktChainShape chain;
             chain.CreateChain(v, 3);
             chain.CreateLoop(v, 3);
         }},
        {"consecutive chain vertices are farther apart than kt_linearSlop",
         []
         {
             ktVec2 v[4] = {{0, 0}, {1, 0}, {1, 0}, {2, 0}};
             // Vertices 1 and 2 coincide, so their distance is 0.
             ktChainShape chain;
             chain.CreateChain(v, 4);
         }},
        {"consecutive chain vertices are farther apart than kt_linearSlop",
         []
         {
             // A loop given its closing point again.
             ktVec2 v[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
             ktChainShape chain;
             // CreateLoop joins the last vertex back to the first. Both are (0, 0), so the closing
             // edge has length 0 and breaks the same contract as the chain above.
             chain.CreateLoop(v, 4);
         }},
        {"names a live leaf",
         []
         {
             ktDynamicTree tree;
             ktAABB box;
             box.lowerBound.Set(0, 0);
             box.upperBound.Set(1, 1);
             int id = tree.CreateProxy(box, nullptr);
             tree.DestroyProxy(id);
             // The first call already freed the leaf, so the id no longer names one.
             tree.DestroyProxy(id);
         }},
        {"SetActive is not called from inside a step",
         []
         {
             struct Deactivate : ktContactListener
             {
                 void PostSolve(ktContact* contact, const ktContactImpulse*) override
                 {
                     // PostSolve is called while the world is stepping, so this call comes from
                     // inside the step.
                     contact->GetFixtureA()->GetBody()->SetActive(false);
                 }
             } listener;
             ktWorld world(ktVec2(0.0f, -10.0f));
             kttest::CreateGroundEdge(&world);
             // Centre height and half height are both 0.5, so the box rests on the ground and the
             // single step below has a contact to report to PostSolve.
             kttest::CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f), 0.5f, 0.5f);
             world.SetContactListener(&listener);
             kttest::StepWorld(&world, 1);
         }},
    };
    for (const Case& c : cases)
    {
        // Two entries expect the same text, so a failure printing the contract may mean either of
        // them.
        EXPECT_DEATH(c.breakIt(), c.contract) << c.contract;
    }
}
#endif
