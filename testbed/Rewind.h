// Step Back: the shell records every input it hands the running scene and the settings of every
// frame, and goes back a frame by building the scene again and replaying its inputs up to the
// frame before. The engine's determinism makes the replay exact: the scene's own state (its
// members, its random numbers) comes back with the world's, which a world snapshot alone could
// not give.
#ifndef TESTBED_REWIND_H
#define TESTBED_REWIND_H

#include "Test.h"

#include <functional>
#include <vector>

/// The record of one scene's run since it was built, and the replay that goes back in it.
class Rewind
{
public:
    /// How far back Step Back goes: ten seconds at 60 Hz, counted in moving frames.
    static constexpr int k_maxBack = 600;

    /// A scene is about to be built: the record starts empty, and the testbed's generator is
    /// seeded, so that the scene and any replay of it draw the same numbers.
    void Start();

    // The shell hands the scene its inputs through these, which record and forward them.
    void Keyboard(Test* test, unsigned char key);
    void KeyboardUp(Test* test, unsigned char key);
    void MouseDown(Test* test, const ktVec2& p);
    void ShiftMouseDown(Test* test, const ktVec2& p);
    void MouseUp(Test* test, const ktVec2& p);
    void MouseMove(Test* test, const ktVec2& p);
    void LaunchBomb(Test* test);

    /// Runs one frame of the scene (its Step) and records it.
    void Step(Test* test, Settings* settings);

    /// Whether a frame that moved the world is recorded within reach.
    bool CanStepBack() const;

    /// Replaces `*test` by a new scene from `create`, replayed up to the frame before the last
    /// frame that moved the world; what followed is forgotten. False (nothing changed) when no
    /// such frame is within reach.
    bool StepBack(Test** test, const std::function<Test*()>& create);

    /// Moving frames recorded.
    int GetMovingFrames() const { return m_moving; }

private:
    enum class Kind
    {
        keyDown,
        keyUp,
        mouseDown,
        shiftMouseDown,
        mouseUp,
        mouseMove,
        bomb
    };

    /// An input, handed to the scene before the frame `frame` of the record.
    struct Input
    {
        int frame;
        Kind kind;
        unsigned char key;
        ktVec2 p;
    };

    struct Frame
    {
        Settings settings; ///< as the frame received them
        bool moving;       ///< the world took a step of positive length
    };

    void Record(Kind kind, unsigned char key, const ktVec2& p);
    static void Apply(Test* test, const Input& input);

    std::vector<Frame> m_frames;
    std::vector<Input> m_inputs;
    int m_moving = 0;
    int m_newest = 0; ///< the most moving frames recorded since the start
};

#endif
