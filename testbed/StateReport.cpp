/*
 * While the panel is drawn, PanelItems collects the rectangle of each control passed to Note;
 * PrintState later writes them out with the rest of the shell's state. PrintState only reads: it
 * takes figures from the settings, the world, the camera and the filter and prints them in a fixed
 * order, one record a line. Names, labels and the filter text come last on their lines because
 * they may contain spaces.
 */
#include "StateReport.h"

#include "Camera.h"
#include "Readouts.h"
#include "SceneFilter.h"
#include "Test.h"

#include <imgui.h>

#include "snapshot/ktSnapshot.h"
#include "snapshot/ktSnapshotWriter.h"

#include <algorithm>
#include <vector>

namespace
{

void PrintBodies(std::FILE* out, const ShellState& s)
{
    // Each body's box over its fixtures, in viewport pixels (origin top left), in world order.
    int index = 0;
    // The index advances for bodies without fixtures too, although they print nothing, so the
    // printed numbers are positions in the world's list and may have gaps.
    for (const ktBody* b = s.test->m_world->GetBodyList(); b; b = b->GetNext(), ++index)
    {
        bool any = false;
        ktAABB box;
        for (const ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            // A shape may have several children, each with its own box, and all of them are
            // merged.
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
            {
                ktAABB child;
                f->GetShape()->ComputeAABB(&child, b->GetTransform(), i);
                if (any)
                {
                    box.Combine(child);
                }
                else
                {
                    // The first child sets the box outright, since there is nothing valid to
                    // combine with yet.
                    box = child;
                    any = true;
                }
            }
        }
        if (!any)
        {
            continue;
        }
        // World y points up and screen y down, so the lower bound gives the left and bottom edges
        // (x0, y1) and the upper bound the right and top (x1, y0). The printed order is left, top,
        // right, bottom.
        double x0, y0, x1, y1;
        s.camera->WorldToScreen(box.lowerBound, &x0, &y1);
        s.camera->WorldToScreen(box.upperBound, &x1, &y0);
        std::fprintf(out, "body %d %d %.2f %.2f %.2f %.2f\n", index, b->GetType(), x0, y0, x1, y1);
    }
}

void PrintSelected(std::FILE* out, const ktBody* b)
{
    if (b == nullptr)
    {
        std::fprintf(out, "selected none\n");
        return;
    }
    const ktVec2 p = b->GetPosition();
    std::fprintf(out, "selected type %d mass %g inertia %g position %g %g awake %d\n", b->GetType(),
                 static_cast<double>(b->GetMass()), static_cast<double>(b->GetInertia()),
                 static_cast<double>(p.x), static_cast<double>(p.y), b->IsAwake() ? 1 : 0);
}

} // namespace

void PanelItems::Note(const char* label)
{
    // With 64 controls stored, further ones are dropped until Begin resets the count.
    if (m_count == k_maxItems)
    {
        return;
    }
    // ImGui reports the rectangle of the last item submitted, so Note has to follow its control
    // directly, before another is added.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // Only the label's pointer is kept, so the text must live until Print; string literals, as
    // SceneFilter passes, do.
    m_items[m_count++] = Item{label, min.x, min.y, max.x, max.y};
}

void PanelItems::Print(std::FILE* out) const
{
    for (int i = 0; i < m_count; ++i)
    {
        const Item& it = m_items[i];
        std::fprintf(out, "item %.0f %.0f %.0f %.0f %s\n", static_cast<double>(it.x0),
                     static_cast<double>(it.y0), static_cast<double>(it.x1),
                     static_cast<double>(it.y1), it.label);
    }
}

void PrintState(std::FILE* out, const ShellState& s)
{
    const Settings& t = *s.settings;
    const ktWorld& world = *s.test->m_world;
    const Camera& camera = *s.camera;
    std::fprintf(out, "state begin\n");
    std::fprintf(out, "scene %d %s\n", s.sceneIndex, s.entry->name);
    std::fprintf(out, "window %d %d scale %g\n", s.windowWidth, s.windowHeight,
                 static_cast<double>(s.scale));
    // Nine significant digits are enough to read back the same float, so the view can be rebuilt
    // exactly from this line.
    std::fprintf(out, "view zoom %.9g center %.9g %.9g viewport %d %d\n",
                 static_cast<double>(camera.GetZoom()), static_cast<double>(camera.GetCenter().x),
                 static_cast<double>(camera.GetCenter().y), camera.GetViewportWidth(),
                 camera.GetViewportHeight());
    // The rate comes from settingsHz, whereas the other values come from the Settings struct.
    std::fprintf(out,
                 "settings hz %g vel %d pos %d warm %d toi %d substep %d pause %d shapes %d "
                 "joints %d aabbs %d pairs %d points %d normals %d forces %d friction %d coms %d "
                 "stats %d profile %d\n",
                 static_cast<double>(s.settingsHz), t.velocityIterations, t.positionIterations,
                 t.enableWarmStarting, t.enableContinuous, t.enableSubStepping, t.pause,
                 t.drawShapes, t.drawJoints, t.drawAABBs, t.drawPairs, t.drawContactPoints,
                 t.drawContactNormals, t.drawContactForces, t.drawFrictionForces, t.drawCOMs,
                 t.drawStats, t.drawProfile);
    // The flags are read back from the world, which takes them from the settings in Test::Step, so
    // a setting changed since the last step shows here as a difference from the line above.
    std::fprintf(out, "world warm %d toi %d substep %d bodies %d contacts %d joints %d steps %d\n",
                 world.GetWarmStarting() ? 1 : 0, world.GetContinuousPhysics() ? 1 : 0,
                 world.GetSubStepping() ? 1 : 0, world.GetBodyCount(), world.GetContactCount(),
                 world.GetJointCount(), s.test->m_stepCount);
    // The checksum of a snapshot: every bit of the world's state that a step reads.
    std::vector<uint8_t> bytes;
    ktSnapshot::Save(s.test->m_world, &bytes);
    std::fprintf(
        out, "snapshot bytes %zu checksum %016llx\n", bytes.size(),
        static_cast<unsigned long long>(ktSnapshotChecksum(
            bytes.data() + ktSnapshot::e_headerSize, bytes.size() - ktSnapshot::e_headerSize)));
    std::fprintf(out, "readouts fps %.1f step %.3f\n",
                 static_cast<double>(s.readouts->GetFramesPerSecond()),
                 static_cast<double>(s.readouts->GetStepMilliseconds()));
    PrintSelected(out, s.selected);
    std::fprintf(out, "panel editing %d\n", ImGui::IsAnyItemActive() ? 1 : 0);
    std::fprintf(out, "filter shown %d text %s\n", s.filter->CountShown(s.entries, s.entryCount),
                 s.filter->GetText());
    PrintBodies(out, s);
    s.items->Print(out);
    std::fprintf(out, "state end\n");
    // When output goes to a pipe it is buffered; flushing lets a waiting reader see the whole
    // report at once.
    std::fflush(out);
}
