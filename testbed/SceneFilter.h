// The scene list's filter: a text box above the list in which typing narrows the scene names to
// those that match (any part of the name, any case; commas separate alternatives, a leading '-'
// excludes), shown as a list below the box; Enter takes the first match. The full list and the
// bracket keys keep the registry's order.
#ifndef TESTBED_SCENE_FILTER_H
#define TESTBED_SCENE_FILTER_H

#include <imgui.h>

class PanelItems;
struct TestEntry;

class SceneFilter
{
public:
    /// The box and, while it holds text, the matching names; a name picked (clicked, or the
    /// first one on Enter) becomes *selection, a registry row.
    /// The box is noted in `items` as "filter", the list as "matches".
    void Draw(const TestEntry* entries, int count, int* selection, PanelItems* items);
    /// Registry rows that match the text (all of them while it is empty).
    int CountShown(const TestEntry* entries, int count) const;
    const char* GetText() const { return m_filter.InputBuf; }

private:
    ImGuiTextFilter m_filter;
};

#endif
