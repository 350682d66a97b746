// The testbed's shell: one double-buffered window with the view on the left and the control panel
// docked to its right edge, the one Settings record the panel edits, the one running scene, the
// camera that maps the view, and freeglut's callbacks driven by a 16 ms timer. The panel's parts
// with a life of their own live in their own files: the scene filter, the readouts, the body
// inspector and the state report (F12).
//
// The panel sees every event first and passes on what it does not use. Its toolkit samples input
// once per frame while freeglut delivers events between frames, so routing is decided here: by
// position for the mouse (a press that began in the panel stays there until release), by the
// active control for the keyboard (a press in the view ends editing in the panel); a release that
// arrives before the panel saw its press is held back until the next frame has been drawn, so that
// quick clicks and key taps are not lost.
//
// Sections: state - view - scene control - panel - shell callbacks - event routing - main.
#include "Camera.h"
#include "CommandLine.h"
#include "Inspector.h"
#include "Readouts.h"
#include "Rewind.h"
#include "SceneFilter.h"
#include "SnapshotScene.h"
#include "StateReport.h"
#include "Test.h"
#include "tasks/ktTbbTaskSystem.h"

#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_impl_glut.h>
#include <imgui_impl_opengl2.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace
{

// ------------------------------------------------------------------------------------------ state

int width = 640;
int height = 480;
constexpr int k_framePeriod = 16; // milliseconds between frame requests
float settingsHz = 60.0f;
Settings settings;
/// From --threads; outlives every scene, whose world steps on it.
std::unique_ptr<ktTbbTaskSystem> taskSystem;
Camera camera(&settings.viewCenter);
/// Panel and overlay text scale; the panel is k_panelWidth times this wide.
float uiScale = 1.0f;
/// The next frame frames the scene's content if none of it is in view (a scene just chosen).
bool frameContentPending = true;
SceneFilter sceneFilter;
Readouts readouts;
Inspector inspector;
PanelItems panelItems;
ktVec2 lastp(0.0f, 0.0f);
int testCount = 0;
int testIndex = 0;
int testSelection = 0;
TestEntry* entry = nullptr;
Test* test = nullptr;
int mainWindow = 0;
bool rMouseDown = false;
int exitCode = 0;
/// A press went to the view since the panel last drew: the panel gives up the keyboard.
bool panelBlurPending = false;
/// Records the scene's inputs for Step Back.
Rewind rewind;
/// The snapshot file the running scene was loaded from; empty for a registry scene.
std::string snapshotPath;
/// The panel's snapshot file field.
char snapshotField[256] = "";
/// A line the shell shows in the view for a few seconds (where F5 wrote, what a load refused).
std::string shellMessage;
int shellMessageFrames = 0;

/// The panel's width at scale 1, in pixels.
constexpr int k_panelWidth = 200;
/// The window opened when no --size is given, if the screen has room for it.
constexpr int k_defaultWidth = 1280;
constexpr int k_defaultHeight = 800;
/// One zoom step of the wheel and of z and x; z and x stop at their own, older bounds.
constexpr float k_zoomStep = 1.1f;
constexpr float k_keyZoomLow = 0.02f;
constexpr float k_keyZoomHigh = 20.0f;
/// An arrow key moves the view by this fraction of its visible height, at any zoom.
constexpr float k_panStep = 0.05f;

// -------------------------------------------------------------------------------------------- view

int PanelWidth()
{
    return static_cast<int>(std::lround(k_panelWidth * uiScale));
}

/// The camera takes the window area that the panel leaves.
void UpdateProjection()
{
    camera.SetViewport(width - PanelWidth(), height);
    camera.Apply();
}

/// A window pixel (origin top left) to the world point under it.
ktVec2 ConvertScreenToWorld(int x, int y)
{
    return camera.ScreenToWorld(x, y);
}

/// Frames everything in the world and everything the scene drew in it.
void FitView()
{
    ktAABB box;
    if (test->GetContentBounds(&box))
    {
        camera.Frame(box);
        UpdateProjection();
    }
}

// ----------------------------------------------------------------------------------- scene control

/// Replaces the running scene by a new one of the given row; the old one goes first, so that two
/// worlds never coexist.
Test* NewScene()
{
    return snapshotPath.empty() ? entry->createFcn() : new SnapshotScene(snapshotPath);
}

void CreateScene(int index)
{
    inspector.Clear();
    delete test;
    test = nullptr;
    entry = g_testEntries + index;
    rewind.Start();
    test = NewScene();
}

const char* SceneTitle()
{
    return snapshotPath.empty() ? entry->name : static_cast<SnapshotScene*>(test)->GetTitle();
}

void ShowMessage(const std::string& message)
{
    shellMessage = message;
    shellMessageFrames = 300;
}

/// Opens a snapshot file as a scene of its own, paused at the saved moment; a refused file says
/// why in the view.
void OpenSnapshot(const std::string& path)
{
    snapshotPath = path;
    settings.pause = 1;
    CreateScene(testIndex);
    const SnapshotScene* scene = static_cast<SnapshotScene*>(test);
    ShowMessage(scene->IsLoaded() ? "Loaded " + path : "Not loaded: " + scene->GetError());
    camera.Reset();
    frameContentPending = true;
    UpdateProjection();
}

/// F5: the running world to a file, and where it went.
void SaveSnapshot()
{
    std::string error;
    std::string path = WriteSnapshotFile(test->m_world, SceneTitle(), test->m_stepCount, &error);
    ShowMessage(path.empty() ? "Not saved: " + error : "Saved " + path);
}

/// Backspace and "Step Back": one frame back while paused.
void StepBack(int)
{
    if (settings.pause && rewind.StepBack(&test, NewScene))
    {
        settings.singleStep = 0;
    }
}

void Pause(int)
{
    settings.pause = !settings.pause;
}

void SingleStep(int)
{
    settings.pause = 1;
    settings.singleStep = 1;
}

void Restart(int)
{
    CreateScene(testIndex);
    UpdateProjection();
}

void Exit(int code)
{
    exitCode = code;
    glutLeaveMainLoop();
}

// ------------------------------------------------------------------------------------------ panel

bool TestName(void*, int index, const char** text)
{
    *text = g_testEntries[index].name;
    return true;
}

void InputIntClamped(const char* label, int* value, int low, int high)
{
    if (ImGui::InputInt(label, value))
    {
        *value = std::clamp(*value, low, high);
    }
    panelItems.Note(label);
}

/// A check box bound to an int flag, as the settings keep them.
void CheckBox(const char* label, int* flag)
{
    bool on = *flag > 0;
    if (ImGui::Checkbox(label, &on))
    {
        *flag = on ? 1 : 0;
    }
    panelItems.Note(label);
}

/// The "Draw" check boxes, framed like an embossed panel with its title.
void DrawFlagsPanel()
{
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Draw");
    ImGui::Indent(4.0f);
    CheckBox("Shapes", &settings.drawShapes);
    CheckBox("Joints", &settings.drawJoints);
    CheckBox("AABBs", &settings.drawAABBs);
    CheckBox("Pairs", &settings.drawPairs);
    CheckBox("Contact Points", &settings.drawContactPoints);
    CheckBox("Contact Normals", &settings.drawContactNormals);
    CheckBox("Contact Forces", &settings.drawContactForces);
    CheckBox("Friction Forces", &settings.drawFrictionForces);
    if (settings.drawContactForces || settings.drawFrictionForces)
    {
        ImGui::TextDisabled("  %g m per N s", static_cast<double>(k_impulseDrawScale));
    }
    CheckBox("Center of Masses", &settings.drawCOMs);
    CheckBox("Statistics", &settings.drawStats);
    CheckBox("Profile", &settings.drawProfile);
    ImGui::Unindent(4.0f);
    ImGui::EndGroup();

    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    max.x = min.x + ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 3.0f, min.y - 2.0f),
                                        ImVec2(max.x + 3.0f, max.y + 2.0f),
                                        ImGui::GetColorU32(ImGuiCol_Border));
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
}

bool Button(const char* label)
{
    const bool pressed = ImGui::Button(label, ImVec2(-1.0f, 0.0f));
    panelItems.Note(label);
    return pressed;
}

/// A button of half the row: the first of a pair, or the second beside it.
bool HalfButton(const char* label, bool first)
{
    if (first)
    {
        float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2.0f;
        const bool pressed = ImGui::Button(label, ImVec2(width, 0.0f));
        panelItems.Note(label);
        return pressed;
    }
    ImGui::SameLine();
    return Button(label);
}

/// Builds and renders the panel for this frame. The controls are bound to the shell's variables
/// directly, so a selection made with the bracket keys shows at once.
void DrawPanel()
{
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();

    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(width - PanelWidth()), 0.0f));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(PanelWidth()), static_cast<float>(height)));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin("Controls", nullptr, flags);
    panelItems.Begin();

    // The filter shares the title's row, so that the classic window still shows every button.
    ImGui::TextUnformatted("Tests");
    ImGui::SameLine();
    sceneFilter.Draw(g_testEntries, testCount, &testSelection, &panelItems);
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::Combo("##Tests", &testSelection, TestName, nullptr, testCount, 12);
    panelItems.Note("Tests");
    ImGui::Separator();

    ImGui::PushItemWidth(100.0f * uiScale);
    InputIntClamped("Vel Iters", &settings.velocityIterations, 1, 500);
    InputIntClamped("Pos Iters", &settings.positionIterations, 0, 100);
    if (ImGui::InputFloat("Hertz", &settingsHz, 1.0f, 10.0f, "%.1f"))
    {
        settingsHz = ktClamp(settingsHz, 5.0f, 200.0f);
    }
    panelItems.Note("Hertz");
    ImGui::PopItemWidth();

    CheckBox("Warm Starting", &settings.enableWarmStarting);
    CheckBox("Time of Impact", &settings.enableContinuous);
    CheckBox("Sub-Stepping", &settings.enableSubStepping);

    DrawFlagsPanel();

    if (Button("Pause"))
    {
        Pause(0);
    }
    // Pairs share a row, so that the panel still fits a 480-pixel window.
    if (HalfButton("Single Step", true))
    {
        SingleStep(0);
    }
    if (HalfButton("Step Back", false))
    {
        StepBack(0);
    }
    if (HalfButton("Restart", true))
    {
        Restart(0);
    }
    if (HalfButton("Fit", false))
    {
        FitView();
    }
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.7f);
    ImGui::InputTextWithHint("##Snapshot", "snapshot file", snapshotField, sizeof snapshotField);
    panelItems.Note("Snapshot");
    ImGui::SameLine();
    if (Button("Open"))
    {
        OpenSnapshot(snapshotField);
    }
    if (Button("Quit"))
    {
        Exit(0);
    }

    ImGui::Separator();
    readouts.Draw(*test->m_world, uiScale);
    inspector.DrawPanel();

    ImGui::End();
    // After the controls have taken the presses made before it, a press in the view ends whatever
    // the panel was editing, as a click beside a focused field does.
    if (panelBlurPending)
    {
        ImGui::SetWindowFocus(nullptr);
        panelBlurPending = false;
    }
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

void SetUpPanel()
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the testbed reads and writes no files
    // Keys reach the panel only while one of its controls is active or its list is open; then
    // the arrows, Enter and Esc work the list as they do in any drop-down.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));

    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.FramePadding = ImVec2(4.0f, 2.0f);
    style.ItemSpacing = ImVec2(6.0f, 2.0f);
    style.ItemInnerSpacing = ImVec2(4.0f, 2.0f);
    style.WindowRounding = 0.0f;
    style.ScaleAllSizes(uiScale);
    // The built-in font rasterised at the scaled size stays sharp, where a scaled texture would
    // blur.
    ImFontConfig font;
    font.SizePixels = std::round(13.0f * uiScale);
    io.Fonts->AddFontDefault(&font);

    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
}

/// The renderer's GL objects go while the window's context is still current.
void ClosePanel()
{
    ImGui_ImplOpenGL2_Shutdown();
}

// -------------------------------------------------------------------------------- shell callbacks

void SimulationLoop();

void Timer(int)
{
    glutSetWindow(mainWindow);
    glutPostRedisplay();
    glutTimerFunc(k_framePeriod, Timer, 0);
}

void Resize(int w, int h)
{
    width = w;
    height = h;
    UpdateProjection();
}

void Keyboard(unsigned char key, int, int)
{
    switch (key)
    {
    case 27:
        Exit(0);
        break;

    case 'z':
        camera.ZoomAboutCenter(k_zoomStep, k_keyZoomLow, k_keyZoomHigh);
        UpdateProjection();
        break;

    case 'x':
        camera.ZoomAboutCenter(0.9f, k_keyZoomLow, k_keyZoomHigh);
        UpdateProjection();
        break;

    case 'r':
        CreateScene(testIndex);
        break;

    case ' ':
        if (test)
        {
            rewind.LaunchBomb(test);
        }
        break;

    case 8: // Backspace
        StepBack(0);
        break;

    case 'p':
        settings.pause = !settings.pause;
        break;

    case '[':
        --testSelection;
        if (testSelection < 0)
        {
            testSelection = testCount - 1;
        }
        break;

    case ']':
        ++testSelection;
        if (testSelection == testCount)
        {
            testSelection = 0;
        }
        break;

    default:
        if (test)
        {
            rewind.Keyboard(test, key);
        }
    }
}

void KeyboardUp(unsigned char key, int, int)
{
    if (test)
    {
        rewind.KeyboardUp(test, key);
    }
}

void KeyboardSpecial(int key, int, int)
{
    switch (key)
    {
    case GLUT_KEY_LEFT:
    case GLUT_KEY_F1:
        camera.Pan(-k_panStep, 0.0f);
        break;

    case GLUT_KEY_RIGHT:
        camera.Pan(k_panStep, 0.0f);
        break;

    case GLUT_KEY_UP:
        camera.Pan(0.0f, k_panStep);
        break;

    case GLUT_KEY_DOWN:
        camera.Pan(0.0f, -k_panStep);
        break;

    case GLUT_KEY_HOME:
        camera.Reset();
        break;

    case GLUT_KEY_F2:
        FitView();
        break;

    case GLUT_KEY_F12:
        PrintState(stdout, ShellState{entry, testIndex, width, height, uiScale, &camera, &settings,
                                      settingsHz, test, &readouts, inspector.GetSelected(),
                                      &sceneFilter, g_testEntries, testCount, &panelItems});
        return;

    case GLUT_KEY_F5:
        SaveSnapshot();
        return;

    default:
        // Shift, Ctrl and the other keys without a view action.
        return;
    }
    UpdateProjection();
}

void Mouse(int button, int state, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON)
    {
        int mod = glutGetModifiers();
        ktVec2 p = ConvertScreenToWorld(x, y);
        if (state == GLUT_DOWN)
        {
            // A press on empty space drops the inspector's selection; Alt selects, and the
            // scene does not see that press.
            if (mod == GLUT_ACTIVE_ALT || BodyAt(test->m_world, p) == nullptr)
            {
                inspector.Select(test->m_world, p);
            }
            if (mod == GLUT_ACTIVE_ALT)
            {
                return;
            }
            if (mod == GLUT_ACTIVE_SHIFT)
            {
                rewind.ShiftMouseDown(test, p);
            }
            else
            {
                rewind.MouseDown(test, p);
            }
        }
        if (state == GLUT_UP)
        {
            rewind.MouseUp(test, p);
        }
    }
    else if (button == GLUT_RIGHT_BUTTON)
    {
        if (state == GLUT_DOWN)
        {
            lastp = ConvertScreenToWorld(x, y);
            rMouseDown = true;
        }
        if (state == GLUT_UP)
        {
            rMouseDown = false;
        }
    }
}

void MouseMotion(int x, int y)
{
    ktVec2 p = ConvertScreenToWorld(x, y);
    rewind.MouseMove(test, p);

    if (rMouseDown)
    {
        // Panning keeps the world point under the cursor fixed.
        ktVec2 diff = p - lastp;
        settings.viewCenter.x -= diff.x;
        settings.viewCenter.y -= diff.y;
        UpdateProjection();
        lastp = ConvertScreenToWorld(x, y);
    }
}

/// A notch away from the user zooms in about the point under the cursor.
void MouseWheel(int, int direction, int x, int y)
{
    camera.ZoomAbout(direction > 0 ? 1.0f / k_zoomStep : k_zoomStep, x, y);
    UpdateProjection();
}

void SimulationLoop()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    test->m_textLine = 30;
    settings.hz = settingsHz;
    test->m_debugDraw.BeginFrame();
    test->m_debugDraw.SetTextLayout(uiScale, camera.GetViewportWidth());

    ktVec2 oldCenter = settings.viewCenter;
    rewind.Step(test, &settings);
    if (shellMessageFrames > 0)
    {
        --shellMessageFrames;
        test->m_debugDraw.DrawString(5, test->m_textLine, "%s", shellMessage.c_str());
        test->m_textLine += 15;
    }
    if (oldCenter.x != settings.viewCenter.x || oldCenter.y != settings.viewCenter.y)
    {
        UpdateProjection();
    }
    inspector.DrawOutline(&test->m_debugDraw);
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    readouts.Record(now, test->m_world->GetProfile().step);

    test->DrawTitle(5, 15, SceneTitle());

    DrawPanel();
    glutSwapBuffers();

    // A scene whose content lies wholly outside the view it starts with is shown framed. Only
    // after a frame is its content known: some scenes draw shapes that no body carries.
    if (frameContentPending)
    {
        frameContentPending = false;
        ktAABB box;
        if (test->GetContentBounds(&box) && !camera.Shows(box))
        {
            FitView();
        }
    }

    if (testSelection != testIndex)
    {
        testIndex = testSelection;
        snapshotPath.clear();
        CreateScene(testIndex);
        camera.Reset();
        frameContentPending = true;
        UpdateProjection();
    }
}

// --------------------------------------------------------------------------------- event routing

/// Frames the panel has begun; a press it has not seen yet was made after the last one began.
int panelFrame = 0;

constexpr int k_mouseButtons = 3;
constexpr int k_keySlots = 512; // characters, then special keys from 256 on

/// Who received each held mouse button and key: the panel, or the view and the scene.
bool panelHasButton[k_mouseButtons] = {};
bool viewHasButton[k_mouseButtons] = {};
bool panelHasKey[k_keySlots] = {};

/// When each panel-held button or key was pressed, and releases held back until after a frame.
int buttonPressFrame[k_mouseButtons] = {};
int keyPressFrame[k_keySlots] = {};
bool buttonReleasePending[k_mouseButtons] = {};
int pendingX[k_mouseButtons] = {};
int pendingY[k_mouseButtons] = {};
/// The panel's key-state slots each key press set, cleared again by a held-back release.
std::bitset<k_keySlots> keySlotsSet[k_keySlots];
bool keyReleasePending[k_keySlots] = {};

bool PanelPopupOpen()
{
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

bool PointerInPanel(int x)
{
    return x >= width - PanelWidth();
}

bool PanelWantsKeys()
{
    return !panelBlurPending && (ImGui::IsAnyItemActive() || PanelPopupOpen());
}

bool AnyHeld(const bool (&held)[k_mouseButtons])
{
    return std::any_of(std::begin(held), std::end(held), [](bool h) { return h; });
}

void RoutedMouse(int button, int state, int x, int y)
{
    if (button < 0 || button >= k_mouseButtons)
    {
        return;
    }
    if (state == GLUT_DOWN)
    {
        // A drag that began in the view keeps every button with the view until it ends.
        bool toPanel = !AnyHeld(viewHasButton) && (PointerInPanel(x) || PanelPopupOpen());
        if (toPanel)
        {
            panelHasButton[button] = true;
            buttonPressFrame[button] = panelFrame;
            ImGui_ImplGLUT_MouseFunc(button, state, x, y);
        }
        else
        {
            viewHasButton[button] = true;
            panelBlurPending = true;
            Mouse(button, state, x, y);
        }
        return;
    }

    if (panelHasButton[button])
    {
        panelHasButton[button] = false;
        if (buttonPressFrame[button] == panelFrame)
        {
            buttonReleasePending[button] = true;
            pendingX[button] = x;
            pendingY[button] = y;
        }
        else
        {
            ImGui_ImplGLUT_MouseFunc(button, state, x, y);
        }
    }
    else if (viewHasButton[button])
    {
        viewHasButton[button] = false;
        Mouse(button, state, x, y);
    }
}

void RoutedMotion(int x, int y)
{
    // The panel always learns where the pointer is, so that its hover state stays right.
    ImGui_ImplGLUT_MotionFunc(x, y);
    if (!AnyHeld(panelHasButton))
    {
        MouseMotion(x, y);
    }
}

void RoutedPassiveMotion(int x, int y)
{
    ImGui_ImplGLUT_MotionFunc(x, y);
}

void RoutedMouseWheel(int wheel, int direction, int x, int y)
{
    if (PointerInPanel(x) || PanelPopupOpen())
    {
        ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    }
    else
    {
        MouseWheel(wheel, direction, x, y);
    }
}

/// Hands a key press to the panel and remembers which of its key-state slots the press set.
template <typename Handler, typename Key>
void PanelKeyDown(int slot, Handler handler, Key key, int x, int y)
{
    ImGuiIO& io = ImGui::GetIO();
    bool before[k_keySlots];
    std::memcpy(before, io.KeysDown, sizeof(before));
    handler(key, x, y);
    for (int i = 0; i < k_keySlots; ++i)
    {
        if (!before[i] && io.KeysDown[i])
        {
            keySlotsSet[slot].set(i);
        }
    }
    panelHasKey[slot] = true;
    keyPressFrame[slot] = panelFrame;
}

template <typename Handler, typename Key>
void PanelKeyUp(int slot, Handler handler, Key key, int x, int y)
{
    panelHasKey[slot] = false;
    if (keyPressFrame[slot] == panelFrame)
    {
        keyReleasePending[slot] = true;
    }
    else
    {
        handler(key, x, y);
        keySlotsSet[slot].reset();
    }
}

void RoutedKeyboard(unsigned char key, int x, int y)
{
    if (PanelWantsKeys())
    {
        PanelKeyDown(key, ImGui_ImplGLUT_KeyboardFunc, key, x, y);
    }
    else
    {
        Keyboard(key, x, y);
    }
}

void RoutedKeyboardUp(unsigned char key, int x, int y)
{
    if (panelHasKey[key])
    {
        PanelKeyUp(key, ImGui_ImplGLUT_KeyboardUpFunc, key, x, y);
    }
    else
    {
        KeyboardUp(key, x, y);
    }
}

void RoutedSpecial(int key, int x, int y)
{
    int slot = 256 + key;
    if (slot >= k_keySlots)
    {
        return;
    }
    // The state report is no typing: it is printed also while a field is being edited.
    if (PanelWantsKeys() && key != GLUT_KEY_F12)
    {
        PanelKeyDown(slot, ImGui_ImplGLUT_SpecialFunc, key, x, y);
    }
    else
    {
        KeyboardSpecial(key, x, y);
    }
}

void RoutedSpecialUp(int key, int x, int y)
{
    int slot = 256 + key;
    if (slot < k_keySlots && panelHasKey[slot])
    {
        PanelKeyUp(slot, ImGui_ImplGLUT_SpecialUpFunc, key, x, y);
    }
}

void RoutedReshape(int w, int h)
{
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    Resize(w, h);
}

/// After a frame: the panel has now seen every press so far, so held-back releases may follow.
void ReleasePending()
{
    ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < k_mouseButtons; ++b)
    {
        if (buttonReleasePending[b])
        {
            buttonReleasePending[b] = false;
            ImGui_ImplGLUT_MouseFunc(b, GLUT_UP, pendingX[b], pendingY[b]);
        }
    }
    for (int slot = 0; slot < k_keySlots; ++slot)
    {
        if (!keyReleasePending[slot])
        {
            continue;
        }
        keyReleasePending[slot] = false;
        for (int i = 0; i < k_keySlots; ++i)
        {
            if (keySlotsSet[slot].test(i))
            {
                io.KeysDown[i] = false;
            }
        }
        keySlotsSet[slot].reset();
    }
}

void RoutedDisplay()
{
    ++panelFrame;
    SimulationLoop();
    ReleasePending();
}

} // namespace

// ------------------------------------------------------------------------------------------- main

/// The window size and the scale from the command line, or from the screen: the default window if
/// it fits in nine tenths of the screen, and a scale that follows the screen's pixel density.
void ChooseWindow(const CommandLine& line)
{
    const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    if (line.width > 0)
    {
        width = line.width;
        height = line.height;
    }
    else if (screenWidth > 0 && screenHeight > 0)
    {
        width = std::max(std::min(k_defaultWidth, screenWidth * 9 / 10), 640);
        height = std::max(std::min(k_defaultHeight, screenHeight * 9 / 10), 480);
    }

    if (line.scale > 0.0f)
    {
        uiScale = line.scale;
        return;
    }
    // 96 pixels per inch is scale 1; steps of a quarter, never below 1.
    const int screenMm = glutGet(GLUT_SCREEN_WIDTH_MM);
    if (screenWidth > 0 && screenMm > 0)
    {
        const float dpi = 25.4f * static_cast<float>(screenWidth) / static_cast<float>(screenMm);
        uiScale = ktClamp(std::round(4.0f * dpi / 96.0f) / 4.0f, 1.0f, 4.0f);
    }
}

int main(int argc, char** argv)
{
    testCount = 0;
    while (g_testEntries[testCount].createFcn != nullptr)
    {
        ++testCount;
    }

    testIndex = std::clamp(testIndex, 0, testCount - 1);
    testSelection = testIndex;

    glutInit(&argc, argv);
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, &line, &error))
    {
        std::fprintf(stderr, "testbed: %s\n%s", error.c_str(), CommandLineUsage());
        return 2;
    }
    if (line.help)
    {
        std::fputs(CommandLineUsage(), stdout);
        return 0;
    }
    ChooseWindow(line);
    if (line.threads != 0)
    {
        taskSystem.reset(new ktTbbTaskSystem(line.threads > 0 ? line.threads : 0));
        settings.taskSystem = taskSystem.get();
    }
    snapshotPath = line.load;
    settings.pause = line.load.empty() ? 0 : 1;
    CreateScene(testIndex);
    if (!line.load.empty())
    {
        std::snprintf(snapshotField, sizeof snapshotField, "%s", line.load.c_str());
        const SnapshotScene* scene = static_cast<SnapshotScene*>(test);
        ShowMessage(scene->IsLoaded() ? "Loaded " + line.load : "Not loaded: " + scene->GetError());
    }

    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(width, height);
    char title[32];
    std::snprintf(title, sizeof(title), "Kinetra Version %d.%d.%d", kt_version.major,
                  kt_version.minor, kt_version.revision);
    mainWindow = glutCreateWindow(title);

    glutDisplayFunc(RoutedDisplay);
    glutReshapeFunc(RoutedReshape);
    glutKeyboardFunc(RoutedKeyboard);
    glutSpecialFunc(RoutedSpecial);
    glutMouseFunc(RoutedMouse);
    glutMouseWheelFunc(RoutedMouseWheel);
    glutMotionFunc(RoutedMotion);
    glutKeyboardUpFunc(RoutedKeyboardUp);
    glutSpecialUpFunc(RoutedSpecialUp);
    glutPassiveMotionFunc(RoutedPassiveMotion);
    glutCloseFunc(ClosePanel);

    SetUpPanel();

    glutTimerFunc(k_framePeriod, Timer, 0);
    glutMainLoop();

    // The window and its context are gone; only the panel's CPU-side state is left.
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext();
    delete test;
    return exitCode;
}
