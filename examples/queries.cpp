// Queries: a ray cast that finds the closest shape a segment hits, and an area query that lists
// the bodies in a box. Prints the hit and the bodies found.
#include <kinetra/kinetra.h>

#include <cstdio>

namespace
{
// Keeps the closest hit: returning the fraction clips the ray there, so every later report is
// nearer than the ones before it.
class ClosestHit : public ktRayCastCallback
{
public:
    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float fraction) override
    {
        m_fixture = fixture;
        m_point = point;
        m_normal = normal;
        return fraction;
    }

    ktFixture* m_fixture = nullptr;
    ktVec2 m_point;
    ktVec2 m_normal;
};

// Collects the bodies whose fixtures really overlap the query box. The world reports every fixture
// whose fat bounding box overlaps it; the exact test is the caller's.
class BodiesInBox : public ktQueryCallback
{
public:
    explicit BodiesInBox(const ktAABB& box) : m_box(box) {}

    bool ReportFixture(ktFixture* fixture) override
    {
        if (ktTestOverlap(fixture->GetAABB(0), m_box) && m_count < 16)
        {
            m_bodies[m_count++] = fixture->GetBody();
        }
        return true; // keep going
    }

    ktAABB m_box;
    ktBody* m_bodies[16] = {};
    int m_count = 0;
};
} // namespace

int main()
{
    ktWorld world(ktVec2(0.0f, -10.0f));

    // Five boxes in a row at x = 0, 2, ..., 8, each tagged with its index through its user data.
    static int tags[5] = {0, 1, 2, 3, 4};
    ktPolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 5; ++i)
    {
        ktBodyDef def;
        def.position.Set(2.0f * i, 0.0f);
        def.userData = &tags[i];
        world.CreateBody(&def)->CreateFixture(&square, 0.0f);
    }

    // A ray from the left along y = 0.25: the first box it meets is box 0, on its left face.
    ClosestHit hit;
    world.RayCast(&hit, ktVec2(-5.0f, 0.25f), ktVec2(20.0f, 0.25f));
    if (hit.m_fixture != nullptr)
    {
        const int tag = *static_cast<int*>(hit.m_fixture->GetBody()->GetUserData());
        std::printf("ray hits box %d at (%.2f, %.2f), normal (%.1f, %.1f)\n", tag, hit.m_point.x,
                    hit.m_point.y, hit.m_normal.x, hit.m_normal.y);
    }

    // A box from x = 3 to 7 covers boxes 2 and 3 (centres 4 and 6) and touches no other.
    ktAABB area;
    area.lowerBound.Set(3.0f, -1.0f);
    area.upperBound.Set(7.0f, 1.0f);
    BodiesInBox query(area);
    world.QueryAABB(&query, area);
    std::printf("%d bodies in the box:", query.m_count);
    for (int i = 0; i < query.m_count; ++i)
    {
        std::printf(" %d", *static_cast<int*>(query.m_bodies[i]->GetUserData()));
    }
    std::printf("\n");
    return 0;
}
