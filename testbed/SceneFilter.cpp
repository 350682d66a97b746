/*
 * Draw shows the text box and, while it holds text, a list of the registry names that pass. The
 * selection is a row of the whole registry rather than a place in the list, so the selected scene
 * may be hidden by the filter.
 */
#include "SceneFilter.h"

#include "StateReport.h"
#include "Test.h"

void SceneFilter::Draw(const TestEntry* entries, int count, int* selection, PanelItems* items)
{
    ImGui::SetNextItemWidth(-1.0f);
    const bool entered = ImGui::InputTextWithHint("##filter", "filter", m_filter.InputBuf,
                                                  IM_ARRAYSIZE(m_filter.InputBuf),
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    items->Note("filter");
    // The box edits InputBuf directly, so the parsed terms must be rebuilt before anything is
    // tested against them.
    m_filter.Build();
    if (!m_filter.IsActive())
    {
        return;
    }

    const int shown = CountShown(entries, count);
    if (entered && shown > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            if (m_filter.PassFilter(entries[i].name))
            {
                *selection = i;
                break;
            }
        }
    }
    // At most eight rows tall; more matches scroll.
    const float rows = static_cast<float>(shown < 8 ? (shown > 0 ? shown : 1) : 8);
    // Three matches give three rows, twenty give eight, and none still leaves one empty row so the
    // list does not collapse.
    const ImVec2 size(-1.0f, rows * ImGui::GetTextLineHeightWithSpacing() +
                                 2.0f * ImGui::GetStyle().FramePadding.y);
    if (ImGui::BeginListBox("##matches", size))
    {
        for (int i = 0; i < count; ++i)
        {
            if (m_filter.PassFilter(entries[i].name) &&
                ImGui::Selectable(entries[i].name, *selection == i))
            {
                *selection = i;
            }
        }
        // Called only when BeginListBox returned true, as ImGui requires for this pair.
        ImGui::EndListBox();
    }
    items->Note("matches");
}

int SceneFilter::CountShown(const TestEntry* entries, int count) const
{
    int shown = 0;
    for (int i = 0; i < count; ++i)
    {
        shown += m_filter.PassFilter(entries[i].name) ? 1 : 0;
    }
    return shown;
}
