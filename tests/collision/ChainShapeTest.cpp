// Chain shape: loops and open chains, ghost vertices of child edges, boxes, ray casts, mass,
// clones and ownership of the vertex array.
#include "collision/ktCollide.h"
#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "foundation/ktBlockAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

const ktVec2 kSquare[4] = {ktVec2(0, 0), ktVec2(2, 0), ktVec2(2, 2), ktVec2(0, 2)};
const ktVec2 kPath[3] = {ktVec2(-3, 0), ktVec2(0, 1), ktVec2(4, 0)};

ktTransform Identity()
{
    ktTransform xf;
    xf.SetIdentity();
    return xf;
}

} // namespace

TEST(ChainShape, FreshChainIsEmpty)
{
    ktChainShape chain;
    EXPECT_EQ(chain.GetType(), ktShape::e_chain);
    EXPECT_EQ(chain.m_radius, kt_polygonRadius);
    EXPECT_EQ(chain.m_vertices, nullptr);
    EXPECT_EQ(chain.m_count, 0);
    EXPECT_FALSE(chain.m_hasPrevVertex);
    EXPECT_FALSE(chain.m_hasNextVertex);
}

TEST(ChainShape, LoopClosesAndEveryChildHasBothGhosts)
{
    ktChainShape loop;
    loop.CreateLoop(kSquare, 4);
    ASSERT_EQ(loop.m_count, 5);
    EXPECT_EQ(loop.GetChildCount(), 4);
    EXPECT_EQ(loop.m_vertices[4], kSquare[0]);
    EXPECT_EQ(loop.m_prevVertex, kSquare[3]);
    EXPECT_EQ(loop.m_nextVertex, kSquare[1]);

    for (int i = 0; i < 4; ++i)
    {
        ktEdgeShape edge;
        loop.GetChildEdge(&edge, i);
        EXPECT_EQ(edge.GetType(), ktShape::e_edge);
        EXPECT_EQ(edge.m_radius, loop.m_radius);
        EXPECT_EQ(edge.m_vertex1, kSquare[i]);
        EXPECT_EQ(edge.m_vertex2, kSquare[(i + 1) % 4]);
        EXPECT_TRUE(edge.m_hasVertex0);
        EXPECT_TRUE(edge.m_hasVertex3);
        EXPECT_EQ(edge.m_vertex0, kSquare[(i + 3) % 4]);
        EXPECT_EQ(edge.m_vertex3, kSquare[(i + 2) % 4]);
    }
}

TEST(ChainShape, OpenChainHasGhostsOnlyInsideUntilNeighboursAreSet)
{
    ktChainShape chain;
    chain.CreateChain(kPath, 3);
    ASSERT_EQ(chain.m_count, 3);
    EXPECT_EQ(chain.GetChildCount(), 2);

    ktEdgeShape first, last;
    chain.GetChildEdge(&first, 0);
    chain.GetChildEdge(&last, 1);
    EXPECT_FALSE(first.m_hasVertex0);
    EXPECT_TRUE(first.m_hasVertex3);
    EXPECT_EQ(first.m_vertex3, kPath[2]);
    EXPECT_TRUE(last.m_hasVertex0);
    EXPECT_EQ(last.m_vertex0, kPath[0]);
    EXPECT_FALSE(last.m_hasVertex3);

    chain.SetPrevVertex(ktVec2(-5.0f, -1.0f));
    chain.SetNextVertex(ktVec2(6.0f, -2.0f));
    chain.GetChildEdge(&first, 0);
    chain.GetChildEdge(&last, 1);
    EXPECT_TRUE(first.m_hasVertex0);
    EXPECT_EQ(first.m_vertex0, ktVec2(-5.0f, -1.0f));
    EXPECT_TRUE(last.m_hasVertex3);
    EXPECT_EQ(last.m_vertex3, ktVec2(6.0f, -2.0f));
}

TEST(ChainShape, ChildBoxIsTheBareSegmentBox)
{
    ktChainShape chain;
    chain.CreateChain(kPath, 3);
    ktTransform xf;
    xf.Set(ktVec2(1.0f, 1.0f), 0.0f);

    ktAABB box;
    chain.ComputeAABB(&box, xf, 1);
    EXPECT_EQ(box.lowerBound, ktVec2(1.0f, 1.0f));
    EXPECT_EQ(box.upperBound, ktVec2(5.0f, 2.0f));

    ktEdgeShape edge;
    chain.GetChildEdge(&edge, 1);
    ktAABB edgeBox;
    edge.ComputeAABB(&edgeBox, xf, 0);
    EXPECT_NEAR(box.lowerBound.x - edgeBox.lowerBound.x, 0.01f, 1e-6f);
    EXPECT_NEAR(box.lowerBound.y - edgeBox.lowerBound.y, 0.01f, 1e-6f);
    EXPECT_NEAR(edgeBox.upperBound.x - box.upperBound.x, 0.01f, 1e-6f);
    EXPECT_NEAR(edgeBox.upperBound.y - box.upperBound.y, 0.01f, 1e-6f);
}

TEST(ChainShape, HasNoMassNoInsideAndCastsRaysPerChild)
{
    ktChainShape loop;
    loop.CreateLoop(kSquare, 4);
    ktMassData md;
    md.mass = 3.0f;
    loop.ComputeMass(&md, 10.0f);
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_EQ(md.I, 0.0f);
    EXPECT_EQ(md.center, ktVec2(0.0f, 0.0f));
    EXPECT_FALSE(loop.TestPoint(Identity(), ktVec2(1.0f, 1.0f)));

    // From inside the square a ray hits the right side (child 1) with the normal facing back.
    ktRayCastInput in;
    in.p1.Set(1.0f, 1.0f);
    in.p2.Set(5.0f, 1.0f);
    in.maxFraction = 1.0f;
    ktRayCastOutput out;
    ASSERT_TRUE(loop.RayCast(&out, in, Identity(), 1));
    EXPECT_NEAR(out.fraction, 0.25f, 1e-6f);
    EXPECT_NEAR(out.normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(out.normal.y, 0.0f, 1e-6f);
    EXPECT_FALSE(loop.RayCast(&out, in, Identity(), 0));
    EXPECT_FALSE(loop.RayCast(&out, in, Identity(), 3));
}

TEST(ChainShape, CloneOwnsItsOwnCopyAndBehavesLikeTheLoop)
{
    ktBlockAllocator allocator;
    ktChainShape loop;
    loop.CreateLoop(kSquare, 4);
    loop.m_radius = 0.05f; // a skin other than the default must survive the copy

    long allocsBefore = ktAllocCount;
    ktShape* copy = loop.Clone(&allocator);
    EXPECT_GT(ktAllocCount, allocsBefore); // the vertex array is copied onto the heap
    ASSERT_EQ(copy->GetType(), ktShape::e_chain);
    ktChainShape* chainCopy = static_cast<ktChainShape*>(copy);
    ASSERT_EQ(chainCopy->m_count, 5);
    EXPECT_EQ(chainCopy->m_radius, 0.05f);
    EXPECT_NE(chainCopy->m_vertices, loop.m_vertices);
    for (int i = 0; i < 4; ++i)
    {
        ktEdgeShape a, b;
        loop.GetChildEdge(&a, i);
        chainCopy->GetChildEdge(&b, i);
        EXPECT_EQ(a.m_vertex0, b.m_vertex0);
        EXPECT_EQ(a.m_vertex1, b.m_vertex1);
        EXPECT_EQ(a.m_vertex2, b.m_vertex2);
        EXPECT_EQ(a.m_vertex3, b.m_vertex3);
        EXPECT_EQ(a.m_hasVertex0, b.m_hasVertex0);
        EXPECT_EQ(a.m_hasVertex3, b.m_hasVertex3);
        EXPECT_EQ(b.m_radius, 0.05f);
    }

    // Destroying the clone frees its array only; the original stays intact (checked under ASan).
    copy->~ktShape();
    allocator.Free(copy, sizeof(ktChainShape));
    EXPECT_EQ(loop.m_vertices[2], kSquare[2]);
    EXPECT_EQ(loop.m_vertices[4], kSquare[0]);
}

// Points repeated (or nearly, within kt_linearSlop) break the creation contract; debug builds stop
// there (see the contract test). Every build keeps each later point of such a pair out, so no child
// has no length: a box across the repeated vertex gets manifolds with unit normals, and a circle
// at it touches the two segments that meet there, not a third of no length.
TEST(ChainShape, RepeatedVerticesLeaveNoChildWithoutLength)
{
#ifndef NDEBUG
    GTEST_SKIP() << "debug builds stop at the broken contract";
#else
    struct Case
    {
        const char* name;
        bool loop;
        std::vector<ktVec2> points;
        std::vector<ktVec2> kept; // the vertex array, a loop's closing copy included
    };
    const float near = 0.5f * kt_linearSlop;
    const Case cases[] = {
        {"chain, a vertex repeated",
         false,
         {{-2, 0}, {0, 0}, {0, 0}, {2, 0}},
         {{-2, 0}, {0, 0}, {2, 0}}},
        {"chain, a vertex nearly repeated twice",
         false,
         {{-2, 0}, {0, 0}, {near, 0}, {0, near}, {2, 0}},
         {{-2, 0}, {0, 0}, {2, 0}}},
        {"chain, the last vertex repeated",
         false,
         {{-2, 0}, {0, 0}, {2, 0}, {2, 0}},
         {{-2, 0}, {0, 0}, {2, 0}}},
        {"loop given its closing point",
         true,
         {{-2, 0}, {0, 0}, {2, 0}, {2, 2}, {-2, 2}, {-2, 0}},
         {{-2, 0}, {0, 0}, {2, 0}, {2, 2}, {-2, 2}, {-2, 0}}},
        {"loop, a vertex repeated",
         true,
         {{-2, 0}, {0, 0}, {0, 0}, {2, 0}, {2, 2}, {-2, 2}},
         {{-2, 0}, {0, 0}, {2, 0}, {2, 2}, {-2, 2}, {-2, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ktChainShape chain;
        if (c.loop)
        {
            chain.CreateLoop(c.points.data(), int(c.points.size()));
        }
        else
        {
            chain.CreateChain(c.points.data(), int(c.points.size()));
        }
        // Every child and every ghost segment has a length.
        for (int i = 0; i < chain.GetChildCount(); ++i)
        {
            ktEdgeShape edge;
            chain.GetChildEdge(&edge, i);
            EXPECT_GT((edge.m_vertex2 - edge.m_vertex1).Length(), kt_linearSlop) << "child " << i;
            EXPECT_TRUE(!edge.m_hasVertex0 ||
                        (edge.m_vertex1 - edge.m_vertex0).Length() > kt_linearSlop);
            EXPECT_TRUE(!edge.m_hasVertex3 ||
                        (edge.m_vertex3 - edge.m_vertex2).Length() > kt_linearSlop);
        }

        // A box resting across the vertex at the origin, and a circle resting on it.
        ktPolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        ktCircleShape circle;
        circle.m_radius = 0.5f;
        ktTransform onTop;
        onTop.Set(ktVec2(0.0f, 0.5f), 0.0f);
        int circleContacts = 0;
        for (int i = 0; i < chain.GetChildCount(); ++i)
        {
            ktEdgeShape edge;
            chain.GetChildEdge(&edge, i);
            ktManifold m;
            ktCollideEdgeAndPolygon(&m, &edge, Identity(), &box, onTop);
            if (m.pointCount > 0)
            {
                EXPECT_NEAR(m.localNormal.Length(), 1.0f, 1e-5f) << "child " << i;
            }
            ktCollideEdgeAndCircle(&m, &edge, Identity(), &circle, onTop);
            circleContacts += m.pointCount > 0 ? 1 : 0;
        }
        EXPECT_LE(circleContacts, 2);

        // The vertex array keeps the first point of each close pair.
        ASSERT_EQ(chain.m_count, int(c.kept.size()));
        for (int i = 0; i < chain.m_count; ++i)
        {
            EXPECT_EQ(chain.m_vertices[i], c.kept[i]) << "vertex " << i;
        }
    }
#endif
}
