// The Python module's model of a world: the engine world, the Python objects attached to it
// (listeners, user data), and the registry that lets a Python handle tell whether the body,
// fixture, joint or contact it names still exists.
//
// Sections: registry entries - handles - the world - errors.
#ifndef KINETRA_PY_WORLD_H
#define KINETRA_PY_WORLD_H

#include <kinetra/kinetra.h>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace py = pybind11;

namespace kinetra_py
{

// -------------------------------------------------------------------------------- registry entries

/// What the module keeps about one live body, fixture or joint. The serial number is unique over
/// the world's life, so a handle to a destroyed object stays invalid even when the engine hands
/// the same address to a new one.
struct Entry
{
    std::uint64_t serial = 0;
    py::object userData;
};

struct PyWorld;

// ----------------------------------------------------------------------------------------- handles

/// A Python-side reference to an engine object of one world. It keeps the world's Python object
/// alive, never the engine object: every use looks the object up first and raises
/// `DestroyedError` when it is gone.
template <class T> struct Handle
{
    py::object owner; ///< the Python World
    T* ptr = nullptr;
    std::uint64_t serial = 0;

    PyWorld& World() const;
    /// The live object; raises when it has been destroyed (or its world closed).
    T* Get() const;
    bool Alive() const;
};

using BodyHandle = Handle<ktBody>;
using FixtureHandle = Handle<ktFixture>;
using JointHandle = Handle<ktJoint>;

/// A contact is only valid until the world changes: inside a callback, until the callback returns;
/// outside the step, until the next step or destruction. The epoch records which moment it was
/// handed out in.
struct ContactHandle
{
    py::object owner;
    ktContact* ptr = nullptr;
    std::uint64_t epoch = 0;

    ktContact* Get() const;
};

// ------------------------------------------------------------------------------------------- world

/// Forwards engine callbacks to Python objects. An exception raised in Python is kept and the
/// rest of the step's callbacks are skipped; Step re-raises it once the engine has returned, so
/// the world is never left inside a half-run step.
class Listeners : public ktContactListener, public ktContactFilter, public ktDestructionListener
{
public:
    explicit Listeners(PyWorld& world) : m_world(world) {}

    void BeginContact(ktContact* contact) override;
    void EndContact(ktContact* contact) override;
    void PreSolve(ktContact* contact, const ktManifold* oldManifold) override;
    void PostSolve(ktContact* contact, const ktContactImpulse* impulse) override;
    bool ShouldCollide(ktFixture* fixtureA, ktFixture* fixtureB) override;
    void SayGoodbye(ktJoint* joint) override;
    void SayGoodbye(ktFixture* fixture) override;

    py::object contactListener; ///< None or an object with any of the four contact methods
    py::object contactFilter;   ///< None or an object with should_collide
    py::object destructionListener;

private:
    /// Calls listener.name(args...) if the method exists, catching what it raises.
    template <class... Args>
    py::object Call(const py::object& listener, const char* name, Args&&... args);

    PyWorld& m_world;
};

struct PyWorld
{
    explicit PyWorld(const ktVec2& gravity);
    ~PyWorld();

    PyWorld(const PyWorld&) = delete;
    PyWorld& operator=(const PyWorld&) = delete;

    /// Registers a body, fixture or joint the engine just created.
    std::uint64_t Register(ktBody* body, py::object userData);
    std::uint64_t Register(ktFixture* fixture, py::object userData);
    std::uint64_t Register(ktJoint* joint, py::object userData);

    /// Forgets an object the engine is about to destroy or has destroyed.
    void Forget(ktBody* body);
    void Forget(ktFixture* fixture);
    void Forget(ktJoint* joint);

    Entry* Find(const void* object);

    /// Destroys a body with everything it takes along (fixtures, joints, gears on those joints),
    /// forgetting each.
    void DestroyBody(ktBody* body);
    void DestroyJoint(ktJoint* joint);

    /// Makes every contact handle handed out so far invalid.
    void NewEpoch() { ++contactEpoch; }

    /// The index of a body in creation order, the order of the batch arrays.
    int IndexOf(const ktBody* body) const;

    /// The threads set_threads gave the world (null: serial); outlives the engine world.
    std::unique_ptr<ktTaskSystem> tasks;
    std::unique_ptr<ktWorld> world;
    Listeners listeners;
    std::unordered_map<const void*, Entry> entries;
    /// Live bodies in creation order.
    std::vector<ktBody*> bodies;
    std::uint64_t nextSerial = 1;
    std::uint64_t contactEpoch = 1;
    /// The first exception a callback raised during the running step, re-raised by Step.
    std::unique_ptr<py::error_already_set> pendingError;
    bool closed = false;
};

// ------------------------------------------------------------------------------------------ errors

/// The Python exception raised on use of a destroyed object (a subclass of RuntimeError).
py::handle DestroyedError();

/// A body type's Python name ("static", "kinematic", "dynamic"), and back; an unknown name raises
/// ValueError.
const char* TypeName(ktBodyType type);
ktBodyType TypeFromName(const std::string& name);

/// Raises RuntimeError when the world is inside a step (creation and destruction are refused).
void CheckUnlocked(const PyWorld& world, const char* what);

template <class T> PyWorld& Handle<T>::World() const
{
    return *owner.cast<PyWorld*>();
}

template <class T> bool Handle<T>::Alive() const
{
    if (!owner || ptr == nullptr)
    {
        return false;
    }
    PyWorld& world = World();
    Entry* entry = world.closed ? nullptr : world.Find(ptr);
    return entry != nullptr && entry->serial == serial;
}

template <class T> T* Handle<T>::Get() const
{
    if (!Alive())
    {
        PyErr_SetString(DestroyedError().ptr(), "this object has been destroyed");
        throw py::error_already_set();
    }
    return ptr;
}

/// The C++ value inside a pybind11 instance, or null before its constructor has run. For the
/// garbage collector's hooks, which must not raise.
template <class T> T* InstanceValue(PyObject* self)
{
    auto* inst = reinterpret_cast<py::detail::instance*>(self);
    py::detail::value_and_holder vh = inst->get_value_and_holder();
    return vh.holder_constructed() ? vh.template value_ptr<T>() : nullptr;
}

/// Gives a bound class holding Python references a place in the garbage collector, visiting
/// what visit(value, visitor) reports and clearing what clear(value) drops.
template <class T, class Visit, class Clear> py::custom_type_setup GcSetup()
{
    return py::custom_type_setup(
        [](PyHeapTypeObject* heapType)
        {
            auto* type = &heapType->ht_type;
            type->tp_flags |= Py_TPFLAGS_HAVE_GC;
            type->tp_traverse = [](PyObject* self, visitproc visit, void* arg)
            {
                Py_VISIT(Py_TYPE(self));
                if (T* value = InstanceValue<T>(self))
                {
                    return Visit()(*value, visit, arg);
                }
                return 0;
            };
            type->tp_clear = [](PyObject* self)
            {
                if (T* value = InstanceValue<T>(self))
                {
                    Clear()(*value);
                }
                return 0;
            };
        });
}

// A handle refers to its World; the collector must see that edge to free a world whose user data
// holds handles to its own bodies.
template <class H> struct VisitOwner
{
    int operator()(H& handle, visitproc visit, void* arg) const
    {
        Py_VISIT(handle.owner.ptr());
        return 0;
    }
};
template <class H> struct ClearOwner
{
    void operator()(H& handle) const { handle.owner = py::object(); }
};
template <class H> py::custom_type_setup HandleGc()
{
    return GcSetup<H, VisitOwner<H>, ClearOwner<H>>();
}

/// Handles for engine objects that are alive now.
BodyHandle MakeHandle(PyWorld& world, py::object owner, ktBody* body);
FixtureHandle MakeHandle(PyWorld& world, py::object owner, ktFixture* fixture);
JointHandle MakeHandle(PyWorld& world, py::object owner, ktJoint* joint);
ContactHandle MakeContact(PyWorld& world, py::object owner, ktContact* contact);

/// A joint handle as an object of its kind's Python class (RevoluteJoint, ...).
py::object JointToPython(const JointHandle& handle);

/// The Python World object that owns a PyWorld.
py::object OwnerOf(PyWorld& world);

using WorldClass = py::class_<PyWorld>;

// Binding sections, one per file.
void BindShapes(py::module_& m);
void BindBodies(py::module_& m);
WorldClass BindWorld(py::module_& m);
void BindJoints(py::module_& m, WorldClass& world);
void BindBatch(py::module_& m, WorldClass& world);
void BindSnapshot(WorldClass& world);

} // namespace kinetra_py

#endif
