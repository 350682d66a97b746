// The World class: creation of bodies, the step and its settings, listeners and queries.
#include "PyVec.h"
#include "PyWorld.h"

#include <pybind11/stl.h>

#include <string>

namespace kinetra_py
{
namespace
{
// Registers the Python World class on top of PyWorld and carries calls between Python and the
// engine. Values such as gravity, dt and the query bounds are checked before the engine gets them.
// Callbacks run while the engine is inside a step or a query, so an exception raised there is
// stored, the engine call is left to return, and the exception is thrown afterwards. PyWorld's
// registry holds the user data, and handles are made from the C++ world together with its Python
// owner. BindWorld returns the class so that BindSnapshot can add its methods to it.
int Iterations(int count, const char* name)
{
    // The count is handed back unchanged so that the check can stand inside Step's argument list.
    // Both 0 and 1000 are accepted.
    if (count < 0 || count > 1000)
    {
        throw py::value_error(std::string(name) + " must be between 0 and 1000");
    }
    return count;
}

// The World's Python objects (listeners, user data) are visible to the garbage collector, so that
// a listener or a user-data value that refers back to the world does not keep it alive forever.
int TraverseWorld(PyObject* self, visitproc visit, void* arg)
{
    // An instance of a heap type holds a reference to its type, so that is reported as well.
    // Py_VISIT skips null pointers and returns from this function at once when visit gives a
    // non-zero result.
    Py_VISIT(Py_TYPE(self));
    PyWorld* world = InstanceValue<PyWorld>(self);
    if (world == nullptr)
    {
        return 0;
    }
    // These are the references that ClearWorld drops. A further Python object held by PyWorld
    // would need a line in both functions, or a cycle through it could not be found and broken.
    Py_VISIT(world->listeners.contactListener.ptr());
    Py_VISIT(world->listeners.contactFilter.ptr());
    Py_VISIT(world->listeners.destructionListener.ptr());
    for (auto& item : world->entries)
    {
        Py_VISIT(item.second.userData.ptr());
    }
    return 0;
}

// The collector calls this for a world in an unreachable cycle; dropping the references breaks the
// cycle, and ordinary deallocation can follow. The slots become None, the value SetListener stores
// for no listener, so they remain valid objects until then.
int ClearWorld(PyObject* self)
{
    PyWorld* world = InstanceValue<PyWorld>(self);
    if (world != nullptr)
    {
        world->listeners.contactListener = py::none();
        world->listeners.contactFilter = py::none();
        world->listeners.destructionListener = py::none();
        // The entries themselves stay in the registry; only their Python values go.
        for (auto& item : world->entries)
        {
            item.second.userData = py::none();
        }
    }
    return 0;
}

/// Reports fixtures to a Python callable; an exception ends the query and is re-raised.
class QueryForwarder : public ktQueryCallback, public ktRayCastCallback
{
public:
    // The owner is fetched once and passed along with each handle. The world is held as a plain
    // reference, so a forwarder must not outlive the call that made it; both queries keep theirs
    // on the stack.
    QueryForwarder(PyWorld& world, py::object callback)
        : m_world(world), m_owner(OwnerOf(world)), m_callback(std::move(callback))
    {
    }

    bool ReportFixture(ktFixture* fixture) override
    {
        try
        {
            // None counts as going on, so a callback without a return statement does not end the
            // query. Other values go by Python truth: 0 or an empty list ends it. The conversion
            // belongs inside the try because an object's __bool__ can raise too.
            py::object keep = m_callback(MakeHandle(m_world, m_owner, fixture));
            return keep.is_none() || py::bool_(keep);
        }
        catch (py::error_already_set& error)
        {
            // The exception is kept here instead of unwinding through the engine's query.
            // Returning false ends the query, and Rethrow raises the error later.
            m_error = std::make_unique<py::error_already_set>(std::move(error));
            return false;
        }
    }

    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float fraction) override
    {
        try
        {
            py::object steer =
                m_callback(MakeHandle(m_world, m_owner, fixture), point, normal, fraction);
            // None returns the hit's own fraction, which clips the ray there. After a hit at 0.6
            // only nearer fixtures remain, and a later hit at 0.3 clips it again, so the last hit
            // reported is the closest.
            return steer.is_none() ? fraction : steer.cast<float>();
        }
        catch (py::error_already_set& error)
        {
            m_error = std::make_unique<py::error_already_set>(std::move(error));
        }
        catch (const py::cast_error&)
        {
            // A failed conversion to float is a C++ exception with no Python error behind it. One
            // is set first because the default constructor of error_already_set takes over the
            // current Python error.
            PyErr_SetString(PyExc_TypeError, "a ray-cast callback returns a number or None");
            m_error = std::make_unique<py::error_already_set>();
        }
        // Reached only after an exception; 0 stops the cast.
        return 0.0f;
    }

    // To be called once the engine's query has returned; it does nothing if the callback raised no
    // error.
    void Rethrow()
    {
        if (m_error)
        {
            // The pointer is moved to a local first, so the forwarder no longer holds the error
            // when it is thrown.
            std::unique_ptr<py::error_already_set> error = std::move(m_error);
            throw std::move(*error);
        }
    }

private:
    PyWorld& m_world;
    py::object m_owner;
    py::object m_callback;
    std::unique_ptr<py::error_already_set> m_error;
};

// The slot is one of the members of world.listeners, changed in place. The check comes first, so a
// refused call leaves the old listener where it was.
void SetListener(PyWorld& world, py::object& slot, py::object listener)
{
    CheckUnlocked(world, "change a listener");
    slot = listener.is_none() ? py::none() : std::move(listener);
}
} // namespace

WorldClass BindWorld(py::module_& m)
{
    WorldClass world(m, "World",
                     py::custom_type_setup(
                         [](PyHeapTypeObject* heapType)
                         {
                             // The flag and the traverse function belong together: the flag makes
                             // the collector track instances, and it then calls tp_traverse on
                             // them. pybind11 runs this setup while it creates the type, so it
                             // holds from the first instance on.
                             auto* type = &heapType->ht_type;
                             type->tp_flags |= Py_TPFLAGS_HAVE_GC;
                             type->tp_traverse = TraverseWorld;
                             type->tp_clear = ClearWorld;
                         }),
                     "A world of bodies, fixtures and joints, stepped in time.");

    world.def(py::init(
                  [](ktVec2 gravity)
                  {
                      RequireFinite(gravity, "gravity");
                      return std::make_unique<PyWorld>(gravity);
                  }),
              py::arg("gravity") = ktVec2(0.0f, -10.0f), "Gravity in m/s^2.");

    // ------------------------------------------------------------------------------ stepping
    world.def(
        "step",
        [](PyWorld& w, float dt, int velocityIterations, int positionIterations)
        {
            // A callback runs while the world is locked, so this refuses a step started from
            // inside another one.
            CheckUnlocked(w, "step");
            RequireFinite(dt, "dt");
            // Zero is accepted; only values below it are refused.
            if (dt < 0.0f)
            {
                throw py::value_error("dt must not be negative");
            }
            // The epoch changes on both sides of the step. The first change retires contact
            // handles taken before it, the second those that listeners received while it ran.
            w.NewEpoch();
            w.world->Step(dt, Iterations(velocityIterations, "velocity_iterations"),
                          Iterations(positionIterations, "position_iterations"));
            w.NewEpoch();
            if (w.pendingError)
            {
                // Moving the error out leaves the world without one, so the next step does not
                // raise it again. The engine's step is already complete here: the world has
                // advanced although Python sees an exception.
                std::unique_ptr<py::error_already_set> error = std::move(w.pendingError);
                throw std::move(*error);
            }
        },
        py::arg("dt") = 1.0f / 60.0f, py::arg("velocity_iterations") = 8,
        py::arg("position_iterations") = 3,
        "Advances the world by dt seconds. An exception raised in a callback ends the callbacks "
        "of this step (the engine's step itself completes) and is raised here.");
    world.def("clear_forces", [](PyWorld& w) { w.world->ClearForces(); });

    // ------------------------------------------------------------------------------ settings
    world
        .def_property(
            "gravity", [](const PyWorld& w) { return w.world->GetGravity(); },
            [](PyWorld& w, ktVec2 g)
            {
                RequireFinite(g, "gravity");
                w.world->SetGravity(g);
            })
        .def_property(
            "allow_sleeping", [](const PyWorld& w) { return w.world->GetAllowSleeping(); },
            [](PyWorld& w, bool flag) { w.world->SetAllowSleeping(flag); })
        .def_property(
            "warm_starting", [](const PyWorld& w) { return w.world->GetWarmStarting(); },
            [](PyWorld& w, bool flag) { w.world->SetWarmStarting(flag); })
        .def_property(
            "continuous_physics", [](const PyWorld& w) { return w.world->GetContinuousPhysics(); },
            [](PyWorld& w, bool flag) { w.world->SetContinuousPhysics(flag); })
        .def_property(
            "constraint_order",
            [](const PyWorld& w)
            { return w.world->GetConstraintOrder() == kt_islandOrder ? "island" : "colour"; },
            [](PyWorld& w, const std::string& order)
            {
                // Unknown words are refused here because the conditional below would take anything
                // other than "island" for "colour".
                if (order != "colour" && order != "island")
                {
                    throw py::value_error("constraint_order is 'colour' or 'island', not '" +
                                          order + "'");
                }
                w.world->SetConstraintOrder(order == "island" ? kt_islandOrder : kt_colourOrder);
            })
        .def_property(
            "sub_stepping", [](const PyWorld& w) { return w.world->GetSubStepping(); },
            [](PyWorld& w, bool flag) { w.world->SetSubStepping(flag); })
        .def_property(
            "auto_clear_forces", [](const PyWorld& w) { return w.world->GetAutoClearForces(); },
            [](PyWorld& w, bool flag) { w.world->SetAutoClearForces(flag); })
        .def_property_readonly("locked", [](const PyWorld& w) { return w.world->IsLocked(); })
        .def_property_readonly("body_count",
                               [](const PyWorld& w) { return w.world->GetBodyCount(); })
        .def_property_readonly("joint_count",
                               [](const PyWorld& w) { return w.world->GetJointCount(); })
        .def_property_readonly("contact_count",
                               [](const PyWorld& w) { return w.world->GetContactCount(); })
        .def_property_readonly(
            "profile",
            [](const PyWorld& w)
            {
                // The values are copied into a new dict, so one kept from an earlier step does not
                // change with later ones.
                const ktProfile& p = w.world->GetProfile();
                py::dict d;
                d["step"] = p.step;
                d["collide"] = p.collide;
                d["solve"] = p.solve;
                d["solve_init"] = p.solveInit;
                d["solve_velocity"] = p.solveVelocity;
                d["solve_position"] = p.solvePosition;
                d["broadphase"] = p.broadphase;
                d["solve_toi"] = p.solveTOI;
                return d;
            },
            "Milliseconds spent in each phase of the last step.");

    // ------------------------------------------------------------------------------ bodies
    world.def(
        "create_body",
        [](py::object self, const std::string& type, ktVec2 position, float angle,
           ktVec2 linearVelocity, float angularVelocity, float linearDamping, float angularDamping,
           bool allowSleep, bool awake, bool fixedRotation, bool bullet, bool active,
           float gravityScale, py::object userData)
        {
            // The method takes self as a Python object because MakeHandle needs the owner as well
            // as the C++ world.
            PyWorld& w = *self.cast<PyWorld*>();
            CheckUnlocked(w, "create a body");
            RequireFinite(position, "position");
            RequireFinite(angle, "angle");
            RequireFinite(linearVelocity, "linear_velocity");
            RequireFinite(angularVelocity, "angular_velocity");
            RequireFinite(gravityScale, "gravity_scale");
            // The negated comparisons refuse NaN along with negative values. Infinity passes them
            // and is caught by isfinite.
            if (!(linearDamping >= 0.0f) || !(angularDamping >= 0.0f) ||
                !std::isfinite(linearDamping) || !std::isfinite(angularDamping))
            {
                throw py::value_error("damping must be finite and not negative");
            }
            // The definition is filled, and the type name converted, before CreateBody is called,
            // so an argument refused up to here leaves no body behind.
            ktBodyDef def;
            def.type = TypeFromName(type);
            def.position = position;
            def.angle = angle;
            def.linearVelocity = linearVelocity;
            def.angularVelocity = angularVelocity;
            def.linearDamping = linearDamping;
            def.angularDamping = angularDamping;
            def.allowSleep = allowSleep;
            def.awake = awake;
            def.fixedRotation = fixedRotation;
            def.bullet = bullet;
            def.active = active;
            def.gravityScale = gravityScale;
            ktBody* body = w.world->CreateBody(&def);
            // The user data goes into the registry and not into the definition, because the
            // collector functions above and the snapshot code look for it there.
            w.Register(body, std::move(userData));
            return MakeHandle(w, self, body);
        },
        py::arg("type") = "static", py::arg("position") = ktVec2(0.0f, 0.0f),
        py::arg("angle") = 0.0f, py::arg("linear_velocity") = ktVec2(0.0f, 0.0f),
        py::arg("angular_velocity") = 0.0f, py::arg("linear_damping") = 0.0f,
        py::arg("angular_damping") = 0.0f, py::arg("allow_sleep") = true, py::arg("awake") = true,
        py::arg("fixed_rotation") = false, py::arg("bullet") = false, py::arg("active") = true,
        py::arg("gravity_scale") = 1.0f, py::arg("user_data") = py::none(),
        "Creates a body: type is 'static', 'kinematic' or 'dynamic'; metres, radians, seconds.");
    // Destruction goes through PyWorld and not straight to the engine's world, because the
    // registry has entries for the body, its fixtures and its joints as well.
    world.def(
        "destroy_body", [](PyWorld& w, const BodyHandle& body) { w.DestroyBody(body.Get()); },
        py::arg("body"),
        "Destroys the body with its fixtures and joints; every handle to them becomes invalid.");
    world.def(
        "destroy_joint", [](PyWorld& w, const JointHandle& joint) { w.DestroyJoint(joint.Get()); },
        py::arg("joint"));
    world.def_property_readonly(
        "bodies",
        [](py::object self)
        {
            PyWorld& w = *self.cast<PyWorld*>();
            py::list out;
            // This walks PyWorld's own list, since the engine's runs from newest to oldest and
            // would give the reverse of creation order.
            for (ktBody* body : w.bodies)
            {
                out.append(MakeHandle(w, self, body));
            }
            return out;
        },
        "Every body, in creation order (the order of the batch arrays).");
    world.def_property_readonly("joints",
                                [](py::object self)
                                {
                                    PyWorld& w = *self.cast<PyWorld*>();
                                    py::list out;
                                    // Unlike bodies, joints are read from the engine's list and so
                                    // come newest first.
                                    for (ktJoint* j = w.world->GetJointList(); j != nullptr;
                                         j = j->GetNext())
                                    {
                                        out.append(JointToPython(MakeHandle(w, self, j)));
                                    }
                                    return out;
                                });
    world.def_property_readonly(
        "contacts",
        [](py::object self)
        {
            PyWorld& w = *self.cast<PyWorld*>();
            py::list out;
            // The whole list is built before Python sees it, so nothing the caller does with a
            // contact can disturb the walk.
            for (ktContact* c = w.world->GetContactList(); c != nullptr; c = c->GetNext())
            {
                out.append(MakeContact(w, self, c));
            }
            return out;
        },
        "Every contact (touching or not); valid until the next step or destruction.");

    // ------------------------------------------------------------------------------ listeners
    world.def(
        "set_contact_listener",
        [](PyWorld& w, py::object listener)
        { SetListener(w, w.listeners.contactListener, std::move(listener)); },
        py::arg("listener"),
        "An object with any of begin_contact(contact), end_contact(contact), "
        "pre_solve(contact, old_manifold), post_solve(contact, impulse); None removes it.");
    world.def(
        "set_contact_filter",
        [](PyWorld& w, py::object filter)
        { SetListener(w, w.listeners.contactFilter, std::move(filter)); },
        py::arg("filter"), "An object with should_collide(fixture_a, fixture_b) -> bool.");
    world.def(
        "set_destruction_listener",
        [](PyWorld& w, py::object listener)
        { SetListener(w, w.listeners.destructionListener, std::move(listener)); },
        py::arg("listener"),
        "An object with say_goodbye(joint_or_fixture), told of what a body takes along.");

    // ------------------------------------------------------------------------------ queries
    world.def(
        "query_aabb",
        [](PyWorld& w, ktVec2 lower, ktVec2 upper, py::object callback)
        {
            RequireFinite(lower, "lower");
            RequireFinite(upper, "upper");
            // Equal bounds are allowed, so lower and upper may both be (1, 1). Each axis must be
            // in order by itself: (0, 0) with (2, -1) is refused for y although x is fine.
            if (!(lower.x <= upper.x && lower.y <= upper.y))
            {
                throw py::value_error("lower must not exceed upper");
            }
            QueryForwarder forwarder(w, std::move(callback));
            ktAABB box;
            box.lowerBound = lower;
            box.upperBound = upper;
            w.world->QueryAABB(&forwarder, box);
            // Without this call an exception from the callback would be lost, and the query would
            // merely seem to have ended early.
            forwarder.Rethrow();
        },
        py::arg("lower"), py::arg("upper"), py::arg("callback"),
        "Calls callback(fixture) for every fixture whose fat box overlaps the box; a false return "
        "ends the query (None continues).");
    world.def(
        "ray_cast",
        [](PyWorld& w, ktVec2 p1, ktVec2 p2, py::object callback)
        {
            RequireFinite(p1, "p1");
            RequireFinite(p2, "p2");
            // The same class serves both queries: the engine sees it here as a ktRayCastCallback
            // and calls the four-argument ReportFixture.
            QueryForwarder forwarder(w, std::move(callback));
            w.world->RayCast(&forwarder, p1, p2);
            forwarder.Rethrow();
        },
        py::arg("p1"), py::arg("p2"), py::arg("callback"),
        "Calls callback(fixture, point, normal, fraction) for the fixtures the segment hits; the "
        "return steers the cast: -1 ignores this fixture, 0 stops, a fraction clips the ray, 1 "
        "goes on (None keeps the closest hit).");
    // A pybind11 class_ is a reference to the Python type object, so methods added through the
    // returned value extend the same World class.
    return world;
}

} // namespace kinetra_py
