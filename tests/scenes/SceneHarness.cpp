/*
 * Runs one scene at a time the way an interactive shell would, but frame by frame under the
 * caller's control and without entering GLUT's event loop. Load builds the scene, and has to
 * succeed before anything else is called, since the other methods use m_test unchecked. Step
 * repeats Frame, which draws and simulates, and checks every body after each frame, so a run stops
 * at the first non-finite value. Drag and Exercise advance through Step too, and m_frameCount is
 * the clock that Exercise schedules its events on.
 */
#include "SceneHarness.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{

constexpr int k_width = 640;
constexpr int k_height = 480;

void DisplayNothing() {}

/// The shell's projection for a view centre at zoom 1 over the whole window.
void Project(const ktVec2& center)
{
    glViewport(0, 0, k_width, k_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The cast keeps the division from truncating to 1. 640 / 480 gives 1.333, so the view spans
    // about 66.7 by 50 world units.
    const float ratio = static_cast<float>(k_width) / k_height;
    gluOrtho2D(center.x - 25.0f * ratio, center.x + 25.0f * ratio, center.y - 25.0f,
               center.y + 25.0f);
}

bool Finite(const ktVec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

/// One window for the whole process, so that every scene draws into a real context.
void SceneHarness::EnsureContext()
{
    // glutInit may run only once per process, while each test constructs its own harness.
    static bool created = false;
    if (created)
    {
        return;
    }
    created = true;

    static char name[] = "scene-harness";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(k_width, k_height);
    glutCreateWindow("scene harness");
    glutDisplayFunc(DisplayNothing);
}

SceneHarness::SceneHarness() : m_test(nullptr), m_frameCount(0), m_swap(false)
{
    EnsureContext();
    m_settings.hz = 60.0f;
}

SceneHarness::~SceneHarness()
{
    delete m_test;
}

::testing::AssertionResult SceneHarness::Load(const char* title)
{
    for (TestEntry* row = g_testEntries; row->createFcn != nullptr; ++row)
    {
        if (std::strcmp(row->name, title) == 0)
        {
            // The old scene goes before the new one is built, and the pointer is cleared in
            // between so that a throwing createFcn can't lead to a second delete. m_settings isn't
            // reset: changes made for one scene carry over to the next.
            delete m_test;
            m_test = nullptr;
            m_test = row->createFcn();
            m_frameCount = 0;
            return AllFinite();
        }
    }
    return ::testing::AssertionFailure() << "no registry row titled \"" << title << "\"";
}

void SceneHarness::Frame()
{
    // The centre is read before the scene steps, so a change made during Step reaches this
    // projection one frame later.
    Project(m_settings.viewCenter);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    m_test->m_textLine = 30;
    m_test->Step(&m_settings);
    m_test->DrawTitle(5, 15, "scene harness");
    if (m_swap)
    {
        glutSwapBuffers();
    }
    else
    {
        // Without a swap the finished image stays in the back buffer.
        glFlush();
    }
    ++m_frameCount;
}

::testing::AssertionResult SceneHarness::Step(int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        Frame();
        ::testing::AssertionResult finite = AllFinite();
        if (!finite)
        {
            return finite << " after frame " << m_frameCount;
        }
    }
    return ::testing::AssertionSuccess();
}

// Both events arrive with no frame between them, so a key that acts only while held needs separate
// Keyboard and KeyboardUp calls around Step.
void SceneHarness::Press(unsigned char key)
{
    m_test->Keyboard(key);
    m_test->KeyboardUp(key);
}

void SceneHarness::LaunchBomb()
{
    m_test->LaunchBomb();
}

void SceneHarness::ShiftDrag(const ktVec2& from, const ktVec2& to)
{
    m_test->ShiftMouseDown(from);
    m_test->MouseMove(to);
    m_test->MouseUp(to);
}

::testing::AssertionResult SceneHarness::Drag(const ktVec2& at, const ktVec2& to, int frames)
{
    m_test->MouseDown(at);
    // A missing joint means the press hit nothing that can be dragged. The button is still
    // released, so the scene isn't left with it down.
    if (m_test->m_mouseJoint == nullptr)
    {
        m_test->MouseUp(at);
        return ::testing::AssertionFailure()
               << "nothing to grab at (" << at.x << ", " << at.y << ")";
    }
    for (int i = 1; i <= frames; ++i)
    {
        // Starts at 1 / frames and ends at exactly 1, so the last move lands on the target. With
        // 30 frames, a 2-unit drag moves about 0.067 per frame.
        float t = static_cast<float>(i) / frames;
        m_test->MouseMove((1.0f - t) * at + t * to);
        ::testing::AssertionResult finite = Step(1);
        if (!finite)
        {
            m_test->MouseUp(to);
            return finite;
        }
    }
    m_test->MouseUp(to);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SceneHarness::RunUntil(int frame)
{
    // A frame already passed runs nothing and succeeds, so an overdue event fires at once.
    return Step(std::max(frame - m_frameCount, 0));
}

::testing::AssertionResult SceneHarness::Exercise(const char* keys, int frames)
{
    // Events at fixed fractions of the run: the keys evenly spread, then a bomb from the sky at a
    // quarter, a drag at half and a shift-drag bomb at three quarters.
    struct Event
    {
        int frame;
        std::function<::testing::AssertionResult()> action;
    };
    auto done = [] { return ::testing::AssertionSuccess(); };
    const int start = m_frameCount;
    const int keyCount = static_cast<int>(std::strlen(keys));
    std::vector<Event> events;
    for (int k = 0; k < keyCount; ++k)
    {
        unsigned char key = static_cast<unsigned char>(keys[k]);
        // Three keys over 400 frames land at 100, 200 and 300.
        events.push_back({start + (k + 1) * frames / (keyCount + 1), [=]
                          {
                              Press(key);
                              return done();
                          }});
    }
    events.push_back({start + frames / 4, [=]
                      {
                          LaunchBomb();
                          return done();
                      }});
    events.push_back({start + frames / 2,
                      [=]() -> ::testing::AssertionResult
                      {
                          // Bodies are looked up when the event fires, because earlier frames may
                          // have added or removed some. The first one with a circle or polygon is
                          // dragged; having none counts as success.
                          for (ktBody* body : Bodies(kt_dynamicBody))
                          {
                              ktVec2 p;
                              if (PointOn(body, &p))
                              {
                                  // The drag itself uses 30 frames. In a 40-frame run it starts at
                                  // 20 and ends at 50, so the event due at 30 fires late and the
                                  // run overshoots its end.
                                  return Drag(p, p + ktVec2(2.0f, 2.0f), 30);
                              }
                          }
                          return done();
                      }});
    events.push_back({start + 3 * frames / 4, [=]
                      {
                          ShiftDrag(ktVec2(0.0f, 30.0f), ktVec2(0.0f, 31.0f));
                          return done();
                      }});
    // Stability matters for ties: keys were added first, so a key due on the same frame as a bomb
    // or drag goes before it.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });

    for (const Event& e : events)
    {
        ::testing::AssertionResult r = RunUntil(e.frame);
        if (r)
        {
            r = e.action();
        }
        if (!r)
        {
            return r;
        }
    }
    return RunUntil(start + frames);
}

::testing::AssertionResult SceneHarness::AllFinite() const
{
    int index = 0;
    for (const ktBody* b = m_test->m_world->GetBodyList(); b; b = b->GetNext(), ++index)
    {
        if (!Finite(b->GetPosition()) || !std::isfinite(b->GetAngle()) ||
            !Finite(b->GetLinearVelocity()) || !std::isfinite(b->GetAngularVelocity()))
        {
            return ::testing::AssertionFailure()
                   << "body " << index << " is not finite: position (" << b->GetPosition().x << ", "
                   << b->GetPosition().y << "), angle " << b->GetAngle() << ", velocity ("
                   << b->GetLinearVelocity().x << ", " << b->GetLinearVelocity().y
                   << "), angular velocity " << b->GetAngularVelocity();
        }
    }
    return ::testing::AssertionSuccess();
}

// The world owns these bodies; the pointers go stale once a body is destroyed or another scene is
// loaded.
std::vector<ktBody*> SceneHarness::Bodies(ktBodyType type) const
{
    std::vector<ktBody*> bodies;
    for (ktBody* b = m_test->m_world->GetBodyList(); b; b = b->GetNext())
    {
        if (b->GetType() == type)
        {
            bodies.push_back(b);
        }
    }
    return bodies;
}

// Picks a point inside the first circle or polygon fixture, in world coordinates, so that a mouse
// press there can hit the body. Other shapes are skipped, and point is left untouched when false
// is returned.
bool SceneHarness::PointOn(const ktBody* body, ktVec2* point)
{
    for (const ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        const ktShape* shape = f->GetShape();
        if (shape->GetType() == ktShape::e_circle)
        {
            *point = body->GetWorldPoint(static_cast<const ktCircleShape*>(shape)->m_p);
            return true;
        }
        if (shape->GetType() == ktShape::e_polygon)
        {
            *point = body->GetWorldPoint(static_cast<const ktPolygonShape*>(shape)->m_centroid);
            return true;
        }
    }
    return false;
}
