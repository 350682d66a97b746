/*
 * Each input is logged before it is forwarded, and each frame before it runs, so both lists keep
 * the order the scene saw. An input carries the index of the frame it precedes. StepBack trims
 * both lists, builds a new scene from the same seed and feeds it the rest through Apply and
 * Test::Step, not the recording wrappers, so a replay adds nothing to the record.
 */
#include "Rewind.h"

namespace
{

// Must agree with the step length Test::Step chooses: hz 60 with pause 1 moves the world only
// while singleStep is set, and hz 0 does not move it at all.
bool Moves(const Settings& s)
{
    return s.hz > 0.0f && (s.pause == 0 || s.singleStep != 0);
}

/// Whether two paused frames step the world alike: a zero-length step only brings the contacts
/// up to date at unchanged poses, so a second one in a row changes nothing.
bool SamePause(const Settings& a, const Settings& b)
{
    return !Moves(a) && !Moves(b) && a.velocityIterations == b.velocityIterations &&
           a.positionIterations == b.positionIterations &&
           a.enableWarmStarting == b.enableWarmStarting &&
           a.enableContinuous == b.enableContinuous && a.enableSubStepping == b.enableSubStepping;
}

} // namespace

void Rewind::Start()
{
    m_frames.clear();
    m_inputs.clear();
    m_moving = 0;
    m_newest = 0;
    SeedRandom(k_randomSeed);
}

void Rewind::Record(Kind kind, unsigned char key, const ktVec2& p)
{
    m_inputs.push_back({static_cast<int>(m_frames.size()), kind, key, p});
}

void Rewind::Apply(Test* test, const Input& input)
{
    switch (input.kind)
    {
    case Kind::keyDown:
        test->Keyboard(input.key);
        break;
    case Kind::keyUp:
        test->KeyboardUp(input.key);
        break;
    case Kind::mouseDown:
        test->MouseDown(input.p);
        break;
    case Kind::shiftMouseDown:
        test->ShiftMouseDown(input.p);
        break;
    case Kind::mouseUp:
        test->MouseUp(input.p);
        break;
    case Kind::mouseMove:
        test->MouseMove(input.p);
        break;
    case Kind::bomb:
        test->LaunchBomb();
        break;
    }
}

void Rewind::Keyboard(Test* test, unsigned char key)
{
    Record(Kind::keyDown, key, ktVec2(0.0f, 0.0f));
    test->Keyboard(key);
}

void Rewind::KeyboardUp(Test* test, unsigned char key)
{
    Record(Kind::keyUp, key, ktVec2(0.0f, 0.0f));
    test->KeyboardUp(key);
}

void Rewind::MouseDown(Test* test, const ktVec2& p)
{
    Record(Kind::mouseDown, 0, p);
    test->MouseDown(p);
}

void Rewind::ShiftMouseDown(Test* test, const ktVec2& p)
{
    Record(Kind::shiftMouseDown, 0, p);
    test->ShiftMouseDown(p);
}

void Rewind::MouseUp(Test* test, const ktVec2& p)
{
    Record(Kind::mouseUp, 0, p);
    test->MouseUp(p);
}

void Rewind::MouseMove(Test* test, const ktVec2& p)
{
    Record(Kind::mouseMove, 0, p);
    test->MouseMove(p);
}

void Rewind::LaunchBomb(Test* test)
{
    Record(Kind::bomb, 0, ktVec2(0.0f, 0.0f));
    test->LaunchBomb();
}

void Rewind::Step(Test* test, Settings* settings)
{
    // An input logged since the last frame carries the index of the coming one. That frame must
    // then be stored even if paused, or the replay would leave out a step the input had affected.
    const bool inputsSince =
        !m_inputs.empty() && m_inputs.back().frame == static_cast<int>(m_frames.size());
    const bool repeat =
        !m_frames.empty() && !inputsSince && SamePause(m_frames.back().settings, *settings);
    if (!repeat)
    {
        const bool moving = Moves(*settings);
        // The copy is taken before Test::Step, which clears singleStep; copied afterwards, a
        // single step would replay as a pause.
        m_frames.push_back({*settings, moving});
        m_moving += moving ? 1 : 0;
        // The high-water mark stays put when stepping back, so repeated steps share one limit:
        // from 1000 moving frames the record can go down to 400 and no further.
        m_newest = m_moving > m_newest ? m_moving : m_newest;
    }
    test->Step(settings);
}

bool Rewind::CanStepBack() const
{
    return m_moving > 0 && m_newest - m_moving < k_maxBack;
}

bool Rewind::StepBack(Test** test, const std::function<Test*()>& create)
{
    if (!CanStepBack())
    {
        return false;
    }
    // Forget the last moving frame and everything after it.
    size_t end = m_frames.size();
    // CanStepBack has ensured a moving frame exists, so the search stops before index 0 is passed.
    while (!m_frames[end - 1].moving)
    {
        --end;
    }
    --end;
    m_frames.resize(end);
    --m_moving;
    // Inputs are in frame order, so trimming the tail is enough. With end 4, those handed over
    // before the dropped frame 4 go too.
    while (!m_inputs.empty() && m_inputs.back().frame >= static_cast<int>(end))
    {
        m_inputs.pop_back();
    }

    delete *test;
    *test = nullptr;
    // Seeding comes right before create, because the scene's constructor may already draw numbers.
    SeedRandom(k_randomSeed);
    *test = create();
    size_t next = 0;
    for (size_t f = 0; f < m_frames.size(); ++f)
    {
        for (; next < m_inputs.size() && m_inputs[next].frame == static_cast<int>(f); ++next)
        {
            Apply(*test, m_inputs[next]);
        }
        // The same settings, drawing nothing: drawing never touches the simulation.
        Settings replay = m_frames[f].settings;
        // Only the copy is changed; Step also clears singleStep in it, and the stored frame must
        // keep that for later replays.
        replay.drawShapes = replay.drawJoints = replay.drawAABBs = replay.drawPairs = 0;
        replay.drawCOMs = replay.drawStats = replay.drawProfile = 0;
        (*test)->m_debugDraw.BeginFrame();
        (*test)->m_textLine = 30;
        (*test)->Step(&replay);
    }
    return true;
}
