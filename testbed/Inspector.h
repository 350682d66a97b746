// The body inspector: Alt and a click in the view select the body under the pointer (any type,
// static ones too); the view outlines it and the panel lists its state, its fixtures, contacts
// and joints, and offers to change its type, its awake flag and each fixture's friction. A click
// on empty space deselects.
//
// The inspector holds a plain pointer to the body, so before each use it checks that the body is
// still in the world: scenes destroy bodies (bombs, breaking, restarts) without telling the shell.
#ifndef TESTBED_INSPECTOR_H
#define TESTBED_INSPECTOR_H

#include "foundation/ktMath.h"

class DebugDraw;
class ktBody;
class ktWorld;

class Inspector
{
public:
    /// Selects the body with a fixture containing p, or none if there is none.
    void Select(ktWorld* world, const ktVec2& p);
    /// Forgets the selection (the scene is being replaced).
    void Clear();
    /// The selected body if it is still in the world, else null (and the selection is forgotten).
    ktBody* GetSelected();

    /// Outlines the selected body's fixtures in the current world projection.
    void DrawOutline(DebugDraw* draw);
    /// The panel's lines about the selected body; nothing when none is selected.
    void DrawPanel();

private:
    ktWorld* m_world = nullptr;
    ktBody* m_body = nullptr;
};

/// The first body, in world list order, with a fixture that contains p; null if none.
ktBody* BodyAt(ktWorld* world, const ktVec2& p);

#endif
