/*
 * Keeps two rings, frame start times for the rate and step times for the mean and the plot, and
 * prints them with the world's counts. Record advances them separately because their lengths
 * differ; each count stops at its ring's length and tells the readers how many entries are valid.
 */
#include "Readouts.h"

#include "dynamics/ktWorld.h"

#include <imgui.h>

#include <algorithm>

void Readouts::Record(double seconds, float stepMilliseconds)
{
    m_times[m_timeNext] = seconds;
    m_timeNext = (m_timeNext + 1) % k_frames;
    m_timeCount = std::min(m_timeCount + 1, k_frames);

    m_steps[m_stepNext] = stepMilliseconds;
    m_stepNext = (m_stepNext + 1) % k_plotFrames;
    m_stepCount = std::min(m_stepCount + 1, k_plotFrames);
}

float Readouts::GetFramesPerSecond() const
{
    if (m_timeCount < 2)
    {
        return 0.0f;
    }
    const double newest = m_times[(m_timeNext + k_frames - 1) % k_frames];
    // After three frames m_timeNext is 3, so newest is slot 2 and oldest slot 0. Three times span
    // two intervals, hence the count minus one.
    const double oldest = m_times[(m_timeNext + k_frames - m_timeCount) % k_frames];
    const double span = newest - oldest;
    return span > 0.0 ? static_cast<float>((m_timeCount - 1) / span) : 0.0f;
}

float Readouts::GetStepMilliseconds() const
{
    float sum = 0.0f;
    for (int i = 0; i < m_stepCount; ++i)
    {
        sum += m_steps[i];
    }
    return m_stepCount > 0 ? sum / static_cast<float>(m_stepCount) : 0.0f;
}

void Readouts::Clear()
{
    // Old values stay in the arrays, but zero counts keep them from being read.
    m_timeCount = 0;
    m_timeNext = 0;
    m_stepCount = 0;
    m_stepNext = 0;
}

void Readouts::Draw(const ktWorld& world, float scale) const
{
    ImGui::Text("%.1f fps, step %.2f ms", static_cast<double>(GetFramesPerSecond()),
                static_cast<double>(GetStepMilliseconds()));
    // The plot's top is the largest step time shown, at least a millisecond, so that a steady
    // scene draws a level line and a spike stands out.
    float top = 1.0f;
    for (int i = 0; i < m_stepCount; ++i)
    {
        top = std::max(top, m_steps[i]);
    }
    // Until the ring is full the oldest entry is slot 0; afterwards it is the slot written next.
    const int offset = m_stepCount < k_plotFrames ? 0 : m_stepNext;
    ImGui::PlotLines("##step time", m_steps, m_stepCount, offset, nullptr, 0.0f, top,
                     ImVec2(ImGui::GetContentRegionAvail().x, 36.0f * scale));
    ImGui::Text("bodies %d, contacts %d", world.GetBodyCount(), world.GetContactCount());
    ImGui::Text("joints %d", world.GetJointCount());
}
