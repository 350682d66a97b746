/*
 * The constructor reads a file into memory and loads it into the world the base class made,
 * keeping a message in m_error if either stage fails; Step then shows that message. Whatever
 * happens, the scene ends up with a ground body, which the base's mouse handling needs.
 * WriteSnapshotFile goes the other way, from a world to a file.
 */
#include "SnapshotScene.h"

#include "kinetra.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace
{

/// The whole file, or false with a message.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        *error = "cannot open " + path;
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    // fread returns 0 both at the end of the file and on an error, so ferror is asked afterwards
    // to tell them apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok)
    {
        *error = "cannot read " + path;
    }
    return ok;
}

} // namespace

SnapshotScene::SnapshotScene(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    m_title = "Snapshot " + (slash == std::string::npos ? path : path.substr(slash + 1));

    std::vector<uint8_t> bytes;
    // If reading fails, the base's world and its ground body are left as they were.
    if (ReadFile(path, &bytes, &m_error))
    {
        // Load wants an empty world: the base's ground body goes, and the snapshot's oldest
        // static body (a testbed scene's own ground) takes its place for the mouse joint.
        m_world->DestroyBody(m_groundBody);
        m_groundBody = nullptr;
        if (ktSnapshot::Load(m_world, bytes.data(), bytes.size(), nullptr, &m_error))
        {
            // There is no early exit: each static body replaces the one before, so the last in the
            // list is kept.
            for (ktBody* b = m_world->GetBodyList(); b; b = b->GetNext())
            {
                m_groundBody = b->GetType() == kt_staticBody ? b : m_groundBody;
            }
        }
        // Reached with null when loading failed or the snapshot holds no static body; MouseDown
        // uses this body as the joint's bodyA.
        if (m_groundBody == nullptr)
        {
            ktBodyDef ground;
            m_groundBody = m_world->CreateBody(&ground);
        }
    }
}

void SnapshotScene::Step(Settings* settings)
{
    if (!m_error.empty())
    {
        m_debugDraw.DrawString(5, m_textLine, "Not loaded: %s", m_error.c_str());
        // Moves the base's overlay lines below the message.
        m_textLine += 15;
    }
    Test::Step(settings);
}

std::string WriteSnapshotFile(ktWorld* world, const char* title, int step, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!ktSnapshot::Save(world, &bytes, nullptr, error))
    {
        return std::string();
    }
    std::string name;
    // Letters are lowered and anything else but digits becomes a dash: "Box Stack" at step 120
    // gives "box-stack-120.ktsnap".
    for (const char* c = title; *c != '\0'; ++c)
    {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? static_cast<char>(std::tolower(*c))
                                                             : '-';
    }
    std::string path = name + "-" + std::to_string(step) + ".ktsnap";
    // Opening with "wb" empties an existing file of that name, so saving one title twice at the
    // same step keeps the later.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    {
        *error = "cannot write " + path;
        if (file)
        {
            std::fclose(file);
        }
        return std::string();
    }
    std::fclose(file);
    return path;
}
