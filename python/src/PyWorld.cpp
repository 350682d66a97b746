// The registry of live objects and the forwarding of engine callbacks to Python.
#include "PyWorld.h"

#include <algorithm>

namespace kinetra_py
{

// ------------------------------------------------------------------------------------- listeners

template <class... Args>
py::object Listeners::Call(const py::object& listener, const char* name, Args&&... args)
{
    // Once one callback has raised, every later call returns here until the pending error is
    // cleared, so the first exception is the one kept.
    if (!listener || listener.is_none() || m_world.pendingError)
    {
        // The null object, which is not Python's None, means "no answer"; ShouldCollide relies on
        // telling the two apart.
        return py::object();
    }
    try
    {
        // Falling back to None lets a listener define just the callbacks it wants; a missing one
        // is skipped, not an error.
        py::object method = py::getattr(listener, name, py::none());
        if (method.is_none())
        {
            return py::object();
        }
        return method(std::forward<Args>(args)...);
    }
    catch (py::error_already_set& error)
    {
        m_world.pendingError = std::make_unique<py::error_already_set>(std::move(error));
    }
    catch (const std::exception& error)
    {
        // A C++ exception from a conversion inside the call: kept as a Python RuntimeError.
        PyErr_SetString(PyExc_RuntimeError, error.what());
        // The default constructor fetches the Python error set just above and clears the
        // indicator, so the engine carries on with no error set.
        m_world.pendingError = std::make_unique<py::error_already_set>();
    }
    return py::object();
}

namespace
{
/// A contact handle that stays valid only until the callback it is passed to returns.
struct ScopedContact
{
    ScopedContact(PyWorld& world, ktContact* contact)
        : m_world(world), handle(py::cast(MakeContact(world, OwnerOf(world), contact)))
    {
    }
    // Moving the epoch on expires the handle even if Python stored it: one made at epoch 5 fails
    // its check once the counter is 6. Every other contact handle handed out earlier expires too.
    ~ScopedContact() { m_world.NewEpoch(); }

    PyWorld& m_world;
    py::object handle;
};
} // namespace

void Listeners::BeginContact(ktContact* contact)
{
    // Call makes the same test, but making it here first avoids building a handle, and moving the
    // epoch, for a call that would not happen.
    if (!contactListener.is_none() && !m_world.pendingError)
    {
        ScopedContact scoped(m_world, contact);
        Call(contactListener, "begin_contact", scoped.handle);
    }
}

void Listeners::EndContact(ktContact* contact)
{
    if (!contactListener.is_none() && !m_world.pendingError)
    {
        ScopedContact scoped(m_world, contact);
        Call(contactListener, "end_contact", scoped.handle);
    }
}

void Listeners::PreSolve(ktContact* contact, const ktManifold* oldManifold)
{
    if (!contactListener.is_none() && !m_world.pendingError)
    {
        ScopedContact scoped(m_world, contact);
        Call(contactListener, "pre_solve", scoped.handle, *oldManifold);
    }
}

void Listeners::PostSolve(ktContact* contact, const ktContactImpulse* impulse)
{
    if (!contactListener.is_none() && !m_world.pendingError)
    {
        ScopedContact scoped(m_world, contact);
        Call(contactListener, "post_solve", scoped.handle, *impulse);
    }
}

bool Listeners::ShouldCollide(ktFixture* fixtureA, ktFixture* fixtureB)
{
    // With no filter, or after a callback has raised, pairs are decided by the engine's default
    // rule, so the step can still finish.
    if (contactFilter.is_none() || m_world.pendingError)
    {
        return ktContactFilter::ShouldCollide(fixtureA, fixtureB);
    }
    py::object owner = OwnerOf(m_world);
    py::object answer = Call(contactFilter, "should_collide", MakeHandle(m_world, owner, fixtureA),
                             MakeHandle(m_world, owner, fixtureB));
    // Null covers both a filter without should_collide and one that has just raised; either way
    // the default rule decides.
    if (!answer)
    {
        return ktContactFilter::ShouldCollide(fixtureA, fixtureB);
    }
    // The answer is taken by Python truthiness, so a should_collide that returns None refuses the
    // pair.
    return py::bool_(answer);
}

void Listeners::SayGoodbye(ktJoint* joint)
{
    if (!destructionListener.is_none())
    {
        Call(destructionListener, "say_goodbye",
             JointToPython(MakeHandle(m_world, OwnerOf(m_world), joint)));
    }
    // Forgetting comes after the call because MakeHandle reads the serial from the registry; in
    // the other order say_goodbye would get a dead handle. It also runs when there is no listener
    // or the call was skipped.
    m_world.Forget(joint);
}

void Listeners::SayGoodbye(ktFixture* fixture)
{
    if (!destructionListener.is_none())
    {
        Call(destructionListener, "say_goodbye", MakeHandle(m_world, OwnerOf(m_world), fixture));
    }
    m_world.Forget(fixture);
}

// ----------------------------------------------------------------------------------------- world

PyWorld::PyWorld(const ktVec2& gravity)
    : world(std::make_unique<ktWorld>(gravity)), listeners(*this)
{
    // A default py::object is null, and is_none() is false for null, so without these lines the
    // callbacks would build handles for listeners that are not there.
    listeners.contactListener = py::none();
    listeners.contactFilter = py::none();
    listeners.destructionListener = py::none();
    // The engine is given the address of a member, which stays good because PyWorld cannot be
    // copied.
    world->SetContactListener(&listeners);
    world->SetContactFilter(&listeners);
    world->SetDestructionListener(&listeners);
}

PyWorld::~PyWorld()
{
    // The engine world frees everything at once and calls no listener.
    closed = true;
    // Members are destroyed in reverse order, which would end the listeners and the registry
    // before the engine world; resetting it here takes the engine down while both still exist.
    world.reset();
}

std::uint64_t PyWorld::Register(ktBody* body, py::object userData)
{
    // Only bodies are also kept in a list, since their creation order gives the batch index.
    bodies.push_back(body);
    Entry& entry = entries[body];
    // Serials start at 1 and are never reused, which leaves 0 free to mark a handle to something
    // unregistered.
    entry.serial = nextSerial++;
    entry.userData = std::move(userData);
    return entry.serial;
}

std::uint64_t PyWorld::Register(ktFixture* fixture, py::object userData)
{
    Entry& entry = entries[fixture];
    entry.serial = nextSerial++;
    entry.userData = std::move(userData);
    return entry.serial;
}

std::uint64_t PyWorld::Register(ktJoint* joint, py::object userData)
{
    Entry& entry = entries[joint];
    entry.serial = nextSerial++;
    entry.userData = std::move(userData);
    return entry.serial;
}

void PyWorld::Forget(ktBody* body)
{
    entries.erase(body);
    // The body must still be registered, as the search result is erased without a test. Later
    // bodies move down one place: after the second of three is forgotten, the third goes from
    // index 2 to 1.
    bodies.erase(std::find(bodies.begin(), bodies.end(), body));
}

void PyWorld::Forget(ktFixture* fixture)
{
    // The address is used only as a key, so this works after the engine has freed the object, and
    // a repeated call does nothing.
    entries.erase(fixture);
}

void PyWorld::Forget(ktJoint* joint)
{
    entries.erase(joint);
}

Entry* PyWorld::Find(const void* object)
{
    auto it = entries.find(object);
    return it == entries.end() ? nullptr : &it->second;
}

void PyWorld::DestroyBody(ktBody* body)
{
    // Throws before anything has changed, so a refused call leaves both engine and registry as
    // they were.
    CheckUnlocked(*this, "destroy a body");
    // The engine reports the joints and fixtures the body takes along through SayGoodbye.
    world->DestroyBody(body);
    // The body's entry lasts until the engine is done, so a handle to it still resolves inside
    // say_goodbye.
    Forget(body);
    // The body's contacts went with it, so contact handles handed out before must stop working.
    NewEpoch();
}

void PyWorld::DestroyJoint(ktJoint* joint)
{
    CheckUnlocked(*this, "destroy a joint");
    // Explicit destruction is not reported; gears the joint takes along are.
    world->DestroyJoint(joint);
    Forget(joint);
}

int PyWorld::IndexOf(const ktBody* body) const
{
    // A linear search, giving -1 for a body that is not in the list.
    auto it = std::find(bodies.begin(), bodies.end(), body);
    return it == bodies.end() ? -1 : static_cast<int>(it - bodies.begin());
}

// ---------------------------------------------------------------------------------------- handles

ktContact* ContactHandle::Get() const
{
    PyWorld& world = *owner.cast<PyWorld*>();
    // Contacts have no registry entry, so the epoch alone decides: a handle is good while its
    // number equals the world's counter.
    if (world.closed || epoch != world.contactEpoch)
    {
        PyErr_SetString(DestroyedError().ptr(),
                        "a contact is valid only inside the callback (or until the next step or "
                        "destruction) that handed it out");
        throw py::error_already_set();
    }
    return ptr;
}

template <class T> static Handle<T> MakeFor(PyWorld& world, py::object owner, T* object)
{
    Handle<T> handle;
    handle.owner = std::move(owner);
    handle.ptr = object;
    Entry* entry = world.Find(object);
    // An unregistered object gets serial 0, which no entry holds, so the handle reports itself
    // dead at first use.
    handle.serial = entry != nullptr ? entry->serial : 0;
    return handle;
}

BodyHandle MakeHandle(PyWorld& world, py::object owner, ktBody* body)
{
    return MakeFor(world, std::move(owner), body);
}

FixtureHandle MakeHandle(PyWorld& world, py::object owner, ktFixture* fixture)
{
    return MakeFor(world, std::move(owner), fixture);
}

JointHandle MakeHandle(PyWorld& world, py::object owner, ktJoint* joint)
{
    return MakeFor(world, std::move(owner), joint);
}

ContactHandle MakeContact(PyWorld& world, py::object owner, ktContact* contact)
{
    ContactHandle handle;
    handle.owner = std::move(owner);
    handle.ptr = contact;
    handle.epoch = world.contactEpoch;
    return handle;
}

py::object OwnerOf(PyWorld& world)
{
    // pybind11 keeps a registry of the instances it made: this finds the World, makes no new one.
    return py::cast(&world, py::return_value_policy::reference);
}

// ------------------------------------------------------------------------------------ body types

const char* TypeName(ktBodyType type)
{
    switch (type)
    {
    case kt_staticBody:
        return "static";
    case kt_kinematicBody:
        return "kinematic";
    // Any value other than the two above is reported as dynamic.
    default:
        return "dynamic";
    }
}

ktBodyType TypeFromName(const std::string& name)
{
    // Names must match exactly, so "Static" ends in the ValueError below.
    if (name == "static")
    {
        return kt_staticBody;
    }
    if (name == "kinematic")
    {
        return kt_kinematicBody;
    }
    if (name == "dynamic")
    {
        return kt_dynamicBody;
    }
    throw py::value_error("body type must be 'static', 'kinematic' or 'dynamic', not '" + name +
                          "'");
}

// ----------------------------------------------------------------------------------------- errors

py::handle DestroyedError()
{
    // Created on the first call and kept for the life of the process, so each raise and the module
    // attribute share one type and an except clause matches.
    static py::handle type = PyErr_NewExceptionWithDoc(
        "kinetra.DestroyedError",
        "Raised on use of a body, fixture, joint or contact that no longer exists.",
        PyExc_RuntimeError, nullptr);
    return type;
}

void CheckUnlocked(const PyWorld& world, const char* what)
{
    if (world.world->IsLocked())
    {
        // The text in what completes the sentence: "destroy a joint" gives "cannot destroy a joint
        // while the world is stepping". pybind11 turns the exception into a Python RuntimeError.
        throw std::runtime_error(std::string("cannot ") + what +
                                 " while the world is stepping (inside a callback); do it after "
                                 "step() returns");
    }
}

} // namespace kinetra_py
