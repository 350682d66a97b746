// The browser testbed's module: the desktop testbed's scenes and scene framework, driven by the
// page (testbed.mjs) instead of the GLUT shell. The page owns the camera, the panel and the
// keys that the shell handles; the scene keys, the mouse (drag, Shift-drag bombs) and the frame
// go through here.
#include "Test.h"
#include "WebCommands.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

using emscripten::val;

namespace
{
/// The settings the page may read and write, by name.
int Settings::*Field(const std::string& name)
{
    static const struct
    {
        const char* name;
        int Settings::*member;
    } fields[] = {
        {"drawShapes", &Settings::drawShapes},
        {"drawJoints", &Settings::drawJoints},
        {"drawAABBs", &Settings::drawAABBs},
        {"drawPairs", &Settings::drawPairs},
        {"drawContactPoints", &Settings::drawContactPoints},
        {"drawContactNormals", &Settings::drawContactNormals},
        {"drawContactForces", &Settings::drawContactForces},
        {"drawFrictionForces", &Settings::drawFrictionForces},
        {"drawCOMs", &Settings::drawCOMs},
        {"drawStats", &Settings::drawStats},
        {"drawProfile", &Settings::drawProfile},
        {"enableWarmStarting", &Settings::enableWarmStarting},
        {"enableContinuous", &Settings::enableContinuous},
        {"enableSubStepping", &Settings::enableSubStepping},
        {"pause", &Settings::pause},
        {"singleStep", &Settings::singleStep},
        {"velocityIterations", &Settings::velocityIterations},
        {"positionIterations", &Settings::positionIterations},
    };
    for (const auto& f : fields)
    {
        if (name == f.name)
        {
            return f.member;
        }
    }
    return nullptr;
}

class WebTestbed
{
public:
    WebTestbed()
    {
        while (g_testEntries[m_count].createFcn != nullptr)
        {
            ++m_count;
        }
        SetScene(0);
    }
    ~WebTestbed() { delete m_test; }

    int SceneCount() const { return m_count; }
    std::string SceneName(int index) const
    {
        return index >= 0 && index < m_count ? g_testEntries[index].name : "";
    }
    int Scene() const { return m_index; }

    /// Replaces the running scene; the old one goes first, so that two worlds never coexist.
    void SetScene(int index)
    {
        if (index < 0 || index >= m_count)
        {
            return;
        }
        delete m_test;
        m_test = nullptr;
        m_index = index;
        // Seeded as the desktop shell seeds it, so that a scene starts as it does there.
        SeedRandom(k_randomSeed);
        m_test = g_testEntries[index].createFcn();
    }

    /// One frame at the given rate: the scene steps (unless paused) and draws into the buffers.
    void Frame(float hz)
    {
        WebCommands().clear();
        WebTexts().clear();
        m_settings.hz = hz;
        m_test->m_textLine = 30;
        m_test->m_debugDraw.BeginFrame();
        m_test->Step(&m_settings);
        m_test->DrawTitle(5, 15, g_testEntries[m_index].name);
    }

    val Commands() const
    {
        const std::vector<float>& c = WebCommands();
        return val::global("Float32Array").new_(emscripten::typed_memory_view(c.size(), c.data()));
    }

    val Texts() const
    {
        val out = val::array();
        for (const WebText& t : WebTexts())
        {
            val item = val::object();
            item.set("world", t.world);
            item.set("x", t.x);
            item.set("y", t.y);
            item.set("text", t.text);
            out.call<void>("push", item);
        }
        return out;
    }

    void Key(int key) { m_test->Keyboard(static_cast<unsigned char>(key)); }
    void KeyUp(int key) { m_test->KeyboardUp(static_cast<unsigned char>(key)); }
    void LaunchBomb() { m_test->LaunchBomb(); }
    void MouseDown(float x, float y, bool shift)
    {
        if (shift)
        {
            m_test->ShiftMouseDown(ktVec2(x, y));
        }
        else
        {
            m_test->MouseDown(ktVec2(x, y));
        }
    }
    void MouseUp(float x, float y) { m_test->MouseUp(ktVec2(x, y)); }
    void MouseMove(float x, float y) { m_test->MouseMove(ktVec2(x, y)); }

    /// A panel setting by its field name (drawShapes, enableWarmStarting, pause, ...).
    void Set(const std::string& name, int value)
    {
        if (int Settings::*member = Field(name))
        {
            m_settings.*member = value;
        }
    }
    int Get(const std::string& name) const
    {
        int Settings::*member = Field(name);
        return member != nullptr ? m_settings.*member : 0;
    }

    /// The centre the scene wants in view (a scene may follow a body), and setting it from the
    /// page's camera.
    val ViewCenter() const
    {
        val out = val::array();
        out.call<void>("push", m_settings.viewCenter.x);
        out.call<void>("push", m_settings.viewCenter.y);
        return out;
    }
    void SetViewCenter(float x, float y) { m_settings.viewCenter.Set(x, y); }

    /// [lower x, lower y, upper x, upper y] of the scene's content, or an empty array.
    val ContentBounds() const
    {
        ktAABB box;
        val out = val::array();
        if (m_test->GetContentBounds(&box))
        {
            for (float v : {box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.upperBound.y})
            {
                out.call<void>("push", v);
            }
        }
        return out;
    }

    /// A digest of every body's pose and velocity, for tests that ask whether the world changed.
    double StateDigest() const
    {
        double sum = 0.0;
        int i = 1;
        for (const ktBody* b = m_test->m_world->GetBodyList(); b != nullptr; b = b->GetNext(), ++i)
        {
            sum += i * (b->GetPosition().x + 2.0 * b->GetPosition().y + 3.0 * b->GetAngle() +
                        5.0 * b->GetLinearVelocity().x + 7.0 * b->GetLinearVelocity().y);
        }
        return sum;
    }
    int BodyCount() const { return m_test->m_world->GetBodyCount(); }

private:
    Test* m_test = nullptr;
    Settings m_settings;
    int m_index = 0;
    int m_count = 0;
};
} // namespace

EMSCRIPTEN_BINDINGS(testbed)
{
    emscripten::class_<WebTestbed>("WebTestbed")
        .constructor<>()
        .function("sceneCount", &WebTestbed::SceneCount)
        .function("sceneName", &WebTestbed::SceneName)
        .function("scene", &WebTestbed::Scene)
        .function("setScene", &WebTestbed::SetScene)
        .function("frame", &WebTestbed::Frame)
        .function("commands", &WebTestbed::Commands)
        .function("texts", &WebTestbed::Texts)
        .function("key", &WebTestbed::Key)
        .function("keyUp", &WebTestbed::KeyUp)
        .function("launchBomb", &WebTestbed::LaunchBomb)
        .function("mouseDown", &WebTestbed::MouseDown)
        .function("mouseUp", &WebTestbed::MouseUp)
        .function("mouseMove", &WebTestbed::MouseMove)
        .function("set", &WebTestbed::Set)
        .function("get", &WebTestbed::Get)
        .function("viewCenter", &WebTestbed::ViewCenter)
        .function("setViewCenter", &WebTestbed::SetViewCenter)
        .function("contentBounds", &WebTestbed::ContentBounds)
        .function("stateDigest", &WebTestbed::StateDigest)
        .function("bodyCount", &WebTestbed::BodyCount);
}
