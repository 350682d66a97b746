// Sections: selection - outline - panel.
#include "Inspector.h"

#include "DebugDraw.h"

#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "joints/ktJoint.h"

#include <imgui.h>

namespace
{

const ktColor k_outlineColor(1.0f, 1.0f, 0.0f);

// These tables are indexed directly by the enum values from GetType, with no bounds check, so
// their order must follow the enums and a new kind needs an entry here.
const char* const k_bodyTypes[] = {"static", "kinematic", "dynamic"};
const char* const k_shapeKinds[] = {"circle", "edge", "polygon", "chain"};
const char* const k_jointKinds[] = {"unknown", "revolute", "prismatic", "distance",
                                    "pulley",  "mouse",    "gear",      "wheel",
                                    "weld",    "friction", "rope"};

/// Where a body stands in the world's list, so that the panel can name the other ends of
/// contacts and joints; -1 if it is not in the world.
int BodyIndex(const ktWorld* world, const ktBody* body)
{
    // Compares addresses only and never reads through body, so GetSelected can pass a pointer
    // whose body has since been destroyed.
    int index = 0;
    for (const ktBody* b = world->GetBodyList(); b; b = b->GetNext(), ++index)
    {
        if (b == body)
        {
            return index;
        }
    }
    return -1;
}

// Draws over the view with the same world primitives the scenes use, so the outline also counts
// towards the drawn box that DebugDraw collects.
void Outline(DebugDraw* draw, const ktFixture* fixture, const ktTransform& xf)
{
    const ktShape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case ktShape::e_circle:
    {
        const ktCircleShape* circle = static_cast<const ktCircleShape*>(shape);
        // A little outside the shape's own outline, so that both stay visible.
        draw->DrawCircle(ktMul(xf, circle->m_p), 1.05f * circle->m_radius, k_outlineColor);
        break;
    }
    case ktShape::e_polygon:
    {
        const ktPolygonShape* poly = static_cast<const ktPolygonShape*>(shape);
        ktVec2 vertices[kt_maxPolygonVertices];
        for (int i = 0; i < poly->m_count; ++i)
        {
            // Shape vertices are in the body's frame; the transform puts them into the world.
            vertices[i] = ktMul(xf, poly->m_vertices[i]);
        }
        draw->DrawPolygon(vertices, poly->m_count, k_outlineColor);
        break;
    }
    default:
        // Edges and chains: every child's segment.
        for (int i = 0; i < shape->GetChildCount(); ++i)
        {
            ktAABB box;
            // What gets drawn is the child's axis-aligned box, so a slanted edge shows as the
            // rectangle around it.
            shape->ComputeAABB(&box, xf, i);
            draw->DrawAABB(&box, k_outlineColor);
        }
        break;
    }
}

} // namespace

// -------------------------------------------------------------------------------------- selection

ktBody* BodyAt(ktWorld* world, const ktVec2& p)
{
    // Walks every fixture of every body until one contains p, so where bodies overlap the earliest
    // in the list wins. Sensors and static bodies are tested like any other.
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        for (ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            if (f->TestPoint(p))
            {
                return b;
            }
        }
    }
    return nullptr;
}

void Inspector::Select(ktWorld* world, const ktVec2& p)
{
    // The world is kept with the body because GetSelected later searches this world's list for it.
    // A miss stores a null body, which deselects.
    m_world = world;
    m_body = BodyAt(world, p);
}

void Inspector::Clear()
{
    // Needed before the world itself goes away: with a body still selected, GetSelected would walk
    // the list of a destroyed world.
    m_world = nullptr;
    m_body = nullptr;
}

ktBody* Inspector::GetSelected()
{
    // The null test must come first, since after Clear there is no world to search. The search
    // runs on every call, so the outline and the panel each check afresh.
    if (m_body != nullptr && BodyIndex(m_world, m_body) < 0)
    {
        Clear();
    }
    return m_body;
}

// ---------------------------------------------------------------------------------------- outline

void Inspector::DrawOutline(DebugDraw* draw)
{
    const ktBody* body = GetSelected();
    if (body == nullptr)
    {
        return;
    }
    for (const ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        Outline(draw, f, body->GetTransform());
    }
}

// ------------------------------------------------------------------------------------------ panel

void Inspector::DrawPanel()
{
    // Fetched once for the whole panel; nothing below destroys a body, so the pointer holds until
    // the end.
    ktBody* body = GetSelected();
    if (body == nullptr)
    {
        return;
    }
    ImGui::Separator();
    ImGui::Text("Body %d", BodyIndex(m_world, body));
    // Room for the labels right of the type box and the friction fields.
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);

    // The combo edits this local copy and returns true only in the frame the choice changes, so
    // SetType isn't called on every draw. The row index doubles as the ktBodyType value.
    int type = body->GetType();
    if (ImGui::Combo("type", &type, k_bodyTypes, 3))
    {
        body->SetType(static_cast<ktBodyType>(type));
    }
    ImGui::Text("mass %g", static_cast<double>(body->GetMass()));
    ImGui::Text("inertia %g", static_cast<double>(body->GetInertia()));
    const ktVec2 p = body->GetPosition();
    ImGui::Text("position %.3f, %.3f", static_cast<double>(p.x), static_cast<double>(p.y));
    ImGui::Text("angle %.3f", static_cast<double>(body->GetAngle()));
    const ktVec2 v = body->GetLinearVelocity();
    ImGui::Text("velocity %.3f, %.3f", static_cast<double>(v.x), static_cast<double>(v.y));
    ImGui::Text("angular velocity %.3f", static_cast<double>(body->GetAngularVelocity()));
    // Read anew each frame, so the box follows the body when the simulation puts it to sleep or
    // wakes it.
    bool awake = body->IsAwake();
    if (ImGui::Checkbox("awake", &awake))
    {
        body->SetAwake(awake);
    }

    int index = 0;
    for (ktFixture* f = body->GetFixtureList(); f; f = f->GetNext(), ++index)
    {
        // ImGui derives a widget's identity from its label, and every fixture has a field called
        // "friction". The pushed index keeps them apart; without it, editing one could act on
        // another. Each push needs its PopID.
        ImGui::PushID(index);
        const ktFilter& filter = f->GetFilterData();
        ImGui::Text("fixture %d: %s", index, k_shapeKinds[f->GetType()]);
        ImGui::Text(" density %g", static_cast<double>(f->GetDensity()));
        float friction = f->GetFriction();
        if (ImGui::InputFloat("friction", &friction, 0.1f, 0.5f, "%.2f"))
        {
            // Negative input is stored as zero: typing -0.3 gives 0, which the field shows on the
            // next frame.
            f->SetFriction(ktMax(friction, 0.0f));
        }
        ImGui::Text(" restitution %g%s", static_cast<double>(f->GetRestitution()),
                    f->IsSensor() ? ", sensor" : "");
        ImGui::Text(" filter 0x%04x/0x%04x/%d", filter.categoryBits, filter.maskBits,
                    filter.groupIndex);
        ImGui::PopID();
    }
    ImGui::PopItemWidth();

    int contacts = 0;
    for (const ktContactEdge* ce = body->GetContactList(); ce; ce = ce->next)
    {
        // The list can also hold contacts whose shapes are not touching, so they are filtered out
        // of the count.
        contacts += ce->contact->IsTouching() ? 1 : 0;
    }
    ImGui::Text("contacts %d touching", contacts);
    // A ground can touch hundreds of bodies; the first few name the kind of neighbourhood.
    const int listed = 8;
    int shown = 0;
    // Only touching contacts use up the limit. With 12 touching, the line above says 12 and eight
    // bodies are named.
    for (const ktContactEdge* ce = body->GetContactList(); ce && shown < listed; ce = ce->next)
    {
        if (ce->contact->IsTouching())
        {
            ImGui::Text(" with body %d", BodyIndex(m_world, ce->other));
            ++shown;
        }
    }
    // Joints are listed without a limit. The numbers are list positions, matching the "Body"
    // heading, and can shift as bodies come and go.
    for (const ktJointEdge* je = body->GetJointList(); je; je = je->next)
    {
        ImGui::Text("joint: %s to body %d", k_jointKinds[je->joint->GetType()],
                    BodyIndex(m_world, je->other));
    }
}
