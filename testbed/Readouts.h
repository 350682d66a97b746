// The panel's readouts: the frame rate the window achieves, the time the world's step takes with a
// rolling plot of the last frames, and the world's body, contact and joint counts.
#ifndef TESTBED_READOUTS_H
#define TESTBED_READOUTS_H

class ktWorld;

class Readouts
{
public:
    /// One displayed frame: the time it began (seconds, any steady origin) and the world's
    /// step time in milliseconds (0 for a paused frame).
    void Record(double seconds, float stepMilliseconds);
    /// Frames per second over the last second or so; 0 until two frames were recorded.
    float GetFramesPerSecond() const;
    /// The mean step time of the frames in the plot, in milliseconds.
    float GetStepMilliseconds() const;
    /// Forgets every frame, as when the window was not drawn for a while.
    void Clear();

    /// The readouts' panel lines; `scale` is the panel's.
    void Draw(const ktWorld& world, float scale) const;

private:
    /// Frames the rate is taken over and the plot shows: a second at the window's pace.
    static constexpr int k_frames = 60;
    /// Frames the step-time plot shows.
    static constexpr int k_plotFrames = 120;

    double m_times[k_frames] = {};
    int m_timeCount = 0;
    int m_timeNext = 0;
    float m_steps[k_plotFrames] = {};
    int m_stepCount = 0;
    int m_stepNext = 0;
};

#endif
