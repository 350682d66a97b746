// Snapshots and threads of a World: save, load, rollback and pickling through the engine's
// snapshots, and the task system that steps a world on several threads.
//
// User data in a snapshot: the engine saves an integer per object, so only None and integers in
// [0, 2^64 - 2] are saved (None as 0, n as n + 1); saving anything else raises TypeError and
// writes nothing.
#include "PyWorld.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <limits>
#include <string>

#ifdef KINETRA_PY_TASKS
#include <kinetra/tasks/ktTbbTaskSystem.h>
#endif

namespace kinetra_py
{
namespace
{
/// Encodes the registry's Python user data for Save and collects the decoded values of Load and
/// Rollback, which are put into the registry once the engine has returned.
class UserDataCodec : public ktSnapshotUserData
{
public:
    explicit UserDataCodec(PyWorld& world) : m_world(world) {}

    uint64_t EncodeBody(const ktBody* body) override { return Encode(body); }
    uint64_t EncodeFixture(const ktFixture* fixture) override { return Encode(fixture); }
    uint64_t EncodeJoint(const ktJoint* joint) override { return Encode(joint); }

    void* DecodeBody(uint64_t value, const ktBody* body) override { return Decode(value, body); }
    void* DecodeFixture(uint64_t value, const ktFixture* fixture) override
    {
        return Decode(value, fixture);
    }
    void* DecodeJoint(uint64_t value, const ktJoint* joint) override
    {
        return Decode(value, joint);
    }

    /// Checks every object's user data before the engine is asked to save, so that a refusal
    /// raises here rather than inside the engine's callbacks.
    void Check() const
    {
        for (const auto& item : m_world.entries)
        {
            Value(item.second.userData);
        }
    }

    /// The Python user data of each decoded object.
    py::object Decoded(const void* object) const
    {
        auto it = m_decoded.find(object);
        if (it == m_decoded.end() || it->second == 0)
        {
            return py::none();
        }
        return py::int_(it->second - 1);
    }

private:
    static uint64_t Value(const py::object& data)
    {
        if (!data || data.is_none())
        {
            return 0;
        }
        if (!py::isinstance<py::int_>(data) || py::isinstance<py::bool_>(data))
        {
            throw py::type_error("a snapshot saves only None or an integer as user data, not " +
                                 std::string(py::str(py::type::of(data).attr("__name__"))));
        }
        py::int_ limit(std::numeric_limits<uint64_t>::max() - 1);
        if (data < py::int_(0) || data > limit)
        {
            throw py::type_error("a snapshot saves integer user data from 0 to 2**64 - 2, not " +
                                 std::string(py::str(data)));
        }
        return data.cast<uint64_t>() + 1;
    }

    uint64_t Encode(const void* object) const
    {
        Entry* entry = m_world.Find(object);
        return entry != nullptr ? Value(entry->userData) : 0;
    }

    void* Decode(uint64_t value, const void* object)
    {
        m_decoded[object] = value;
        return nullptr;
    }

    PyWorld& m_world;
    std::unordered_map<const void*, uint64_t> m_decoded;
};

void Refuse(const std::string& error)
{
    throw py::value_error(error);
}

py::bytes Save(PyWorld& w)
{
    CheckUnlocked(w, "save");
    UserDataCodec codec(w);
    codec.Check();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ktSnapshot::Save(w.world.get(), &bytes, &codec, &error))
    {
        Refuse(error);
    }
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

/// Registers what Load created, bodies in creation order (the engine's lists are newest first),
/// so that the batch arrays come in the saved world's order.
void RegisterLoaded(PyWorld& w, const UserDataCodec& codec)
{
    std::vector<ktBody*> bodies;
    for (ktBody* body = w.world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        bodies.push_back(body);
    }
    std::reverse(bodies.begin(), bodies.end());
    for (ktBody* body : bodies)
    {
        w.Register(body, codec.Decoded(body));
        for (ktFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            w.Register(f, codec.Decoded(f));
        }
    }
    for (ktJoint* joint = w.world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        w.Register(joint, codec.Decoded(joint));
    }
}

std::unique_ptr<PyWorld> Load(const py::bytes& data)
{
    std::string bytes = data;
    auto w = std::make_unique<PyWorld>(ktVec2(0.0f, 0.0f));
    UserDataCodec codec(*w);
    std::string error;
    if (!ktSnapshot::Load(w->world.get(), reinterpret_cast<const uint8_t*>(bytes.data()),
                          bytes.size(), &codec, &error))
    {
        Refuse(error);
    }
    RegisterLoaded(*w, codec);
    return w;
}

void Rollback(PyWorld& w, const py::bytes& data)
{
    CheckUnlocked(w, "roll back");
    std::string bytes = data;
    UserDataCodec codec(w);
    std::string error;
    w.NewEpoch();
    if (!ktSnapshot::Rollback(w.world.get(), reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size(), &codec, &error))
    {
        Refuse(error);
    }
    for (auto& item : w.entries)
    {
        item.second.userData = codec.Decoded(item.first);
    }
}
} // namespace

void BindSnapshot(WorldClass& world)
{
    world.def("save", &Save,
              "The world's complete state as bytes; World.load continues from them with the bits "
              "this world would produce. User data must be None or an integer (TypeError "
              "otherwise).");
    world.def_static("load", &Load, py::arg("data"),
                     "A new World with the snapshot's bodies, fixtures and joints, in the saved "
                     "order. Raises ValueError for a snapshot the engine refuses.");
    world.def("rollback", &Rollback, py::arg("data"),
              "Puts this world back to a snapshot of the same structure. Body, fixture and joint "
              "handles stay valid; contact handles do not. Raises ValueError, leaving the world "
              "as it is, for a snapshot the engine refuses.");
    // Pickling is a save and a load: a copy continues with the bits of the original.
    world.def(py::pickle(&Save, &Load));

#ifdef KINETRA_PY_TASKS
    world.def(
        "set_threads",
        [](PyWorld& w, int count)
        {
            CheckUnlocked(w, "change the threads");
            if (count < 0 || count > 256)
            {
                throw py::value_error("threads must be between 0 (serial) and 256");
            }
            w.world->SetTaskSystem(nullptr);
            w.tasks.reset();
            if (count > 0)
            {
                w.tasks = std::make_unique<ktTbbTaskSystem>(count);
                w.world->SetTaskSystem(w.tasks.get());
            }
        },
        py::arg("count"),
        "Steps the world on count threads (the calling one included); 0 steps it serially. The "
        "results are the same bits whatever the count.");
#endif
}

} // namespace kinetra_py
