// Body, Fixture and Contact handles, and the manifold and impulse values the callbacks receive.
//
// Sections: body - fixture - contact and its values.
#include "PyShape.h"
#include "PyVec.h"
#include "PyWorld.h"

#include <pybind11/stl.h>

#include <string>

namespace kinetra_py
{
namespace
{
template <class H> py::object UserData(const H& handle)
{
    handle.Get();
    return handle.World().Find(handle.ptr)->userData;
}

template <class H> void SetUserData(const H& handle, py::object value)
{
    handle.Get();
    handle.World().Find(handle.ptr)->userData = std::move(value);
}

/// Hashing and equality by identity of the engine object, so that two handles to one body compare
/// equal and can key a dict.
template <class H, class C> void Identity(C& cls)
{
    cls.def("__eq__",
            [](const H& a, const py::object& b)
            {
                return py::isinstance<H>(b) && a.ptr == b.cast<const H&>().ptr &&
                       a.serial == b.cast<const H&>().serial;
            })
        .def("__hash__", [](const H& h) { return std::hash<std::uint64_t>()(h.serial); })
        .def_property_readonly("alive", &H::Alive, "False once the object has been destroyed.");
}

float NonNegative(float value, const char* name)
{
    RequireFinite(value, name);
    if (value < 0.0f)
    {
        throw py::value_error(std::string(name) + " must not be negative");
    }
    return value;
}

std::uint16_t Bits(int value, const char* name)
{
    if (value < 0 || value > 0xFFFF)
    {
        throw py::value_error(std::string(name) + " must fit in 16 bits");
    }
    return static_cast<std::uint16_t>(value);
}

// ----------------------------------------------------------------------------------------- body

void BindBody(py::module_& m)
{
    py::class_<BodyHandle> body(m, "Body", HandleGc<BodyHandle>(),
                                "A rigid body; made by World.create_body.");
    Identity<BodyHandle>(body);
    body.def_property_readonly("world",
                               [](const BodyHandle& b)
                               {
                                   b.Get();
                                   return b.owner;
                               })
        .def_property(
            "type", [](const BodyHandle& b) { return TypeName(b.Get()->GetType()); },
            [](const BodyHandle& b, const std::string& type)
            {
                CheckUnlocked(b.World(), "change a body's type");
                b.Get()->SetType(TypeFromName(type));
            })
        .def_property_readonly("position",
                               [](const BodyHandle& b) { return b.Get()->GetPosition(); })
        .def_property_readonly("angle", [](const BodyHandle& b) { return b.Get()->GetAngle(); })
        .def_property_readonly("world_center",
                               [](const BodyHandle& b) { return b.Get()->GetWorldCenter(); })
        .def_property_readonly("local_center",
                               [](const BodyHandle& b) { return b.Get()->GetLocalCenter(); })
        .def(
            "set_transform",
            [](const BodyHandle& b, ktVec2 position, float angle)
            {
                RequireFinite(position, "position");
                RequireFinite(angle, "angle");
                CheckUnlocked(b.World(), "move a body");
                b.Get()->SetTransform(position, angle);
            },
            py::arg("position"), py::arg("angle"))
        .def_property(
            "linear_velocity", [](const BodyHandle& b) { return b.Get()->GetLinearVelocity(); },
            [](const BodyHandle& b, ktVec2 v)
            {
                RequireFinite(v, "linear_velocity");
                b.Get()->SetLinearVelocity(v);
            })
        .def_property(
            "angular_velocity", [](const BodyHandle& b) { return b.Get()->GetAngularVelocity(); },
            [](const BodyHandle& b, float w)
            {
                RequireFinite(w, "angular_velocity");
                b.Get()->SetAngularVelocity(w);
            })
        .def_property_readonly(
            "mass", [](const BodyHandle& b) { return b.Get()->GetMass(); }, "kg")
        .def_property_readonly(
            "inertia", [](const BodyHandle& b) { return b.Get()->GetInertia(); },
            "Rotational inertia about the body origin, kg m^2.")
        .def_property(
            "linear_damping", [](const BodyHandle& b) { return b.Get()->GetLinearDamping(); },
            [](const BodyHandle& b, float d)
            { b.Get()->SetLinearDamping(NonNegative(d, "linear_damping")); })
        .def_property(
            "angular_damping", [](const BodyHandle& b) { return b.Get()->GetAngularDamping(); },
            [](const BodyHandle& b, float d)
            { b.Get()->SetAngularDamping(NonNegative(d, "angular_damping")); })
        .def_property(
            "gravity_scale", [](const BodyHandle& b) { return b.Get()->GetGravityScale(); },
            [](const BodyHandle& b, float s)
            {
                RequireFinite(s, "gravity_scale");
                b.Get()->SetGravityScale(s);
            })
        .def_property(
            "awake", [](const BodyHandle& b) { return b.Get()->IsAwake(); },
            [](const BodyHandle& b, bool flag) { b.Get()->SetAwake(flag); })
        .def_property(
            "active", [](const BodyHandle& b) { return b.Get()->IsActive(); },
            [](const BodyHandle& b, bool flag)
            {
                CheckUnlocked(b.World(), "activate or deactivate a body");
                b.Get()->SetActive(flag);
            })
        .def_property(
            "fixed_rotation", [](const BodyHandle& b) { return b.Get()->IsFixedRotation(); },
            [](const BodyHandle& b, bool flag)
            {
                CheckUnlocked(b.World(), "fix a body's rotation");
                b.Get()->SetFixedRotation(flag);
            })
        .def_property(
            "sleeping_allowed", [](const BodyHandle& b) { return b.Get()->IsSleepingAllowed(); },
            [](const BodyHandle& b, bool flag) { b.Get()->SetSleepingAllowed(flag); })
        .def_property_readonly("bullet", [](const BodyHandle& b) { return b.Get()->IsBullet(); })
        .def_property("user_data", &UserData<BodyHandle>, &SetUserData<BodyHandle>,
                      "Any Python object.")
        .def(
            "apply_force",
            [](const BodyHandle& b, ktVec2 force, py::object point)
            {
                RequireFinite(force, "force");
                ktBody* body = b.Get();
                const ktVec2 at = point.is_none() ? body->GetWorldCenter() : point.cast<ktVec2>();
                RequireFinite(at, "point");
                body->ApplyForce(force, at);
            },
            py::arg("force"), py::arg("point") = py::none(),
            "A force in newtons at a world point (the centre of mass by default), for the next "
            "step.")
        .def(
            "apply_torque",
            [](const BodyHandle& b, float torque)
            {
                RequireFinite(torque, "torque");
                b.Get()->ApplyTorque(torque);
            },
            py::arg("torque"))
        .def(
            "apply_linear_impulse",
            [](const BodyHandle& b, ktVec2 impulse, py::object point)
            {
                RequireFinite(impulse, "impulse");
                ktBody* body = b.Get();
                const ktVec2 at = point.is_none() ? body->GetWorldCenter() : point.cast<ktVec2>();
                RequireFinite(at, "point");
                body->ApplyLinearImpulse(impulse, at);
            },
            py::arg("impulse"), py::arg("point") = py::none(), "An impulse in N s, at once.")
        .def("get_world_point",
             [](const BodyHandle& b, ktVec2 p) { return b.Get()->GetWorldPoint(p); })
        .def("get_local_point",
             [](const BodyHandle& b, ktVec2 p) { return b.Get()->GetLocalPoint(p); })
        .def("get_world_vector",
             [](const BodyHandle& b, ktVec2 v) { return b.Get()->GetWorldVector(v); })
        .def("get_local_vector",
             [](const BodyHandle& b, ktVec2 v) { return b.Get()->GetLocalVector(v); })
        .def_property_readonly("fixtures",
                               [](const BodyHandle& b)
                               {
                                   PyWorld& w = b.World();
                                   py::list out;
                                   for (ktFixture* f = b.Get()->GetFixtureList(); f != nullptr;
                                        f = f->GetNext())
                                   {
                                       out.append(MakeHandle(w, b.owner, f));
                                   }
                                   return out;
                               })
        .def_property_readonly("joints",
                               [](const BodyHandle& b)
                               {
                                   PyWorld& w = b.World();
                                   py::list out;
                                   for (ktJointEdge* e = b.Get()->GetJointList(); e != nullptr;
                                        e = e->next)
                                   {
                                       out.append(JointToPython(MakeHandle(w, b.owner, e->joint)));
                                   }
                                   return out;
                               })
        .def_property_readonly("contacts",
                               [](const BodyHandle& b)
                               {
                                   PyWorld& w = b.World();
                                   py::list out;
                                   for (ktContactEdge* e = b.Get()->GetContactList(); e != nullptr;
                                        e = e->next)
                                   {
                                       out.append(MakeContact(w, b.owner, e->contact));
                                   }
                                   return out;
                               })
        .def(
            "create_fixture",
            [](const BodyHandle& b, const PyShape& shape, float density, float friction,
               float restitution, bool isSensor, int categoryBits, int maskBits, int groupIndex,
               py::object userData)
            {
                ktBody* body = b.Get();
                PyWorld& w = b.World();
                CheckUnlocked(w, "create a fixture");
                if (groupIndex < -32768 || groupIndex > 32767)
                {
                    throw py::value_error("group_index must fit in 16 bits");
                }
                std::unique_ptr<ktShape> engineShape = shape.Build();
                ktFixtureDef def;
                def.shape = engineShape.get();
                def.density = NonNegative(density, "density");
                def.friction = NonNegative(friction, "friction");
                def.restitution = NonNegative(restitution, "restitution");
                def.isSensor = isSensor;
                def.filter.categoryBits = Bits(categoryBits, "category_bits");
                def.filter.maskBits = Bits(maskBits, "mask_bits");
                def.filter.groupIndex = static_cast<std::int16_t>(groupIndex);
                ktFixture* fixture = body->CreateFixture(&def);
                w.Register(fixture, std::move(userData));
                return MakeHandle(w, b.owner, fixture);
            },
            py::arg("shape"), py::arg("density") = 0.0f, py::arg("friction") = 0.2f,
            py::arg("restitution") = 0.0f, py::arg("is_sensor") = false,
            py::arg("category_bits") = 0x0001, py::arg("mask_bits") = 0xFFFF,
            py::arg("group_index") = 0, py::arg("user_data") = py::none(),
            "Attaches a copy of the shape; density in kg/m^2 (0 for static bodies).")
        .def(
            "destroy_fixture",
            [](const BodyHandle& b, const FixtureHandle& f)
            {
                ktFixture* fixture = f.Get();
                if (fixture->GetBody() != b.Get())
                {
                    throw py::value_error("the fixture belongs to another body");
                }
                PyWorld& w = b.World();
                CheckUnlocked(w, "destroy a fixture");
                b.ptr->DestroyFixture(fixture);
                w.Forget(fixture);
                w.NewEpoch();
            },
            py::arg("fixture"))
        .def("destroy", [](const BodyHandle& b) { b.World().DestroyBody(b.Get()); })
        .def("__repr__",
             [](const BodyHandle& b)
             {
                 if (!b.Alive())
                 {
                     return std::string("<kinetra.Body (destroyed)>");
                 }
                 const ktVec2 p = b.ptr->GetPosition();
                 return std::string("<kinetra.Body ") + TypeName(b.ptr->GetType()) + " at (" +
                        std::to_string(p.x) + ", " + std::to_string(p.y) + ")>";
             });
}

// -------------------------------------------------------------------------------------- fixture

void BindFixture(py::module_& m)
{
    py::class_<FixtureHandle> fixture(m, "Fixture", HandleGc<FixtureHandle>(),
                                      "A shape on a body; made by Body.create_fixture.");
    Identity<FixtureHandle>(fixture);
    fixture
        .def_property_readonly("body", [](const FixtureHandle& f)
                               { return MakeHandle(f.World(), f.owner, f.Get()->GetBody()); })
        .def_property_readonly("shape", [](const FixtureHandle& f)
                               { return ToPython(PyShape::From(*f.Get()->GetShape())); })
        .def_property(
            "density", [](const FixtureHandle& f) { return f.Get()->GetDensity(); },
            [](const FixtureHandle& f, float d) { f.Get()->SetDensity(NonNegative(d, "density")); },
            "kg/m^2; the body's mass changes at its next reset_mass_data.")
        .def_property(
            "friction", [](const FixtureHandle& f) { return f.Get()->GetFriction(); },
            [](const FixtureHandle& f, float v)
            { f.Get()->SetFriction(NonNegative(v, "friction")); })
        .def_property(
            "restitution", [](const FixtureHandle& f) { return f.Get()->GetRestitution(); },
            [](const FixtureHandle& f, float v)
            { f.Get()->SetRestitution(NonNegative(v, "restitution")); })
        .def_property(
            "is_sensor", [](const FixtureHandle& f) { return f.Get()->IsSensor(); },
            [](const FixtureHandle& f, bool flag) { f.Get()->SetSensor(flag); })
        .def_property(
            "filter",
            [](const FixtureHandle& f)
            {
                const ktFilter& filter = f.Get()->GetFilterData();
                return py::make_tuple(filter.categoryBits, filter.maskBits, filter.groupIndex);
            },
            [](const FixtureHandle& f, py::tuple value)
            {
                if (value.size() != 3)
                {
                    throw py::value_error("filter is (category_bits, mask_bits, group_index)");
                }
                ktFilter filter;
                filter.categoryBits = Bits(value[0].cast<int>(), "category_bits");
                filter.maskBits = Bits(value[1].cast<int>(), "mask_bits");
                const int group = value[2].cast<int>();
                if (group < -32768 || group > 32767)
                {
                    throw py::value_error("group_index must fit in 16 bits");
                }
                filter.groupIndex = static_cast<std::int16_t>(group);
                f.Get()->SetFilterData(filter);
            },
            "(category_bits, mask_bits, group_index).")
        .def_property("user_data", &UserData<FixtureHandle>, &SetUserData<FixtureHandle>)
        .def(
            "test_point", [](const FixtureHandle& f, ktVec2 p) { return f.Get()->TestPoint(p); },
            py::arg("point"))
        .def(
            "ray_cast",
            [](const FixtureHandle& f, ktVec2 p1, ktVec2 p2, int child) -> py::object
            {
                ktFixture* fixture = f.Get();
                if (child < 0 || child >= fixture->GetShape()->GetChildCount())
                {
                    throw py::value_error("child index out of range");
                }
                RequireFinite(p1, "p1");
                RequireFinite(p2, "p2");
                ktRayCastInput input;
                input.p1 = p1;
                input.p2 = p2;
                input.maxFraction = 1.0f;
                ktRayCastOutput output;
                if (!fixture->RayCast(&output, input, child))
                {
                    return py::none();
                }
                const ktVec2 point = p1 + output.fraction * (p2 - p1);
                return py::make_tuple(point, output.normal, output.fraction);
            },
            py::arg("p1"), py::arg("p2"), py::arg("child") = 0,
            "(point, normal, fraction) of the hit, or None.")
        .def(
            "aabb",
            [](const FixtureHandle& f, int child)
            {
                ktFixture* fixture = f.Get();
                if (child < 0 || child >= fixture->GetShape()->GetChildCount())
                {
                    throw py::value_error("child index out of range");
                }
                const ktAABB& box = fixture->GetAABB(child);
                return py::make_tuple(box.lowerBound, box.upperBound);
            },
            py::arg("child") = 0, "(lower, upper) of the child's box in the broad phase.")
        .def("destroy",
             [](const FixtureHandle& f)
             {
                 ktFixture* fixture = f.Get();
                 PyWorld& w = f.World();
                 CheckUnlocked(w, "destroy a fixture");
                 fixture->GetBody()->DestroyFixture(fixture);
                 w.Forget(fixture);
                 w.NewEpoch();
             });
}

// ------------------------------------------------------------------------ contact and its values

py::list Points(const ktManifold& manifold)
{
    py::list out;
    for (int i = 0; i < manifold.pointCount; ++i)
    {
        const ktManifoldPoint& p = manifold.points[i];
        py::dict d;
        d["local_point"] = p.localPoint;
        d["normal_impulse"] = p.normalImpulse;
        d["tangent_impulse"] = p.tangentImpulse;
        d["id"] = p.id.key;
        out.append(d);
    }
    return out;
}

void BindContact(py::module_& m)
{
    py::class_<ktManifold>(m, "Manifold", "A contact's manifold in the local frame of its type.")
        .def_property_readonly("point_count", [](const ktManifold& mf) { return mf.pointCount; })
        .def_property_readonly("type",
                               [](const ktManifold& mf)
                               {
                                   return mf.type == ktManifold::e_circles ? "circles"
                                          : mf.type == ktManifold::e_faceA ? "face_a"
                                                                           : "face_b";
                               })
        .def_property_readonly("local_normal", [](const ktManifold& mf) { return mf.localNormal; })
        .def_property_readonly("local_point", [](const ktManifold& mf) { return mf.localPoint; })
        .def_property_readonly("points", &Points,
                               "A dict per point: local_point, normal_impulse, tangent_impulse, "
                               "id.");

    py::class_<ktContactImpulse>(m, "ContactImpulse", "What the solver applied at each point.")
        .def_property_readonly("count", [](const ktContactImpulse& i) { return i.count; })
        .def_property_readonly(
            "normal_impulses", [](const ktContactImpulse& i)
            { return std::vector<float>(i.normalImpulses, i.normalImpulses + i.count); })
        .def_property_readonly(
            "tangent_impulses", [](const ktContactImpulse& i)
            { return std::vector<float>(i.tangentImpulses, i.tangentImpulses + i.count); });

    py::class_<ContactHandle>(m, "Contact", HandleGc<ContactHandle>(),
                              "A contact; valid only inside the callback that received it, or "
                              "until the next step when read from World.contacts.")
        .def_property_readonly("fixture_a",
                               [](const ContactHandle& c)
                               {
                                   ktContact* contact = c.Get();
                                   return MakeHandle(*c.owner.cast<PyWorld*>(), c.owner,
                                                     contact->GetFixtureA());
                               })
        .def_property_readonly("fixture_b",
                               [](const ContactHandle& c)
                               {
                                   ktContact* contact = c.Get();
                                   return MakeHandle(*c.owner.cast<PyWorld*>(), c.owner,
                                                     contact->GetFixtureB());
                               })
        .def_property_readonly("child_index_a",
                               [](const ContactHandle& c) { return c.Get()->GetChildIndexA(); })
        .def_property_readonly("child_index_b",
                               [](const ContactHandle& c) { return c.Get()->GetChildIndexB(); })
        .def_property_readonly("touching",
                               [](const ContactHandle& c) { return c.Get()->IsTouching(); })
        .def_property(
            "enabled", [](const ContactHandle& c) { return c.Get()->IsEnabled(); },
            [](const ContactHandle& c, bool flag) { c.Get()->SetEnabled(flag); },
            "Disabling lasts until the contact's next update (this step, from pre_solve).")
        .def_property(
            "friction", [](const ContactHandle& c) { return c.Get()->GetFriction(); },
            [](const ContactHandle& c, float v)
            { c.Get()->SetFriction(NonNegative(v, "friction")); })
        .def_property(
            "restitution", [](const ContactHandle& c) { return c.Get()->GetRestitution(); },
            [](const ContactHandle& c, float v)
            { c.Get()->SetRestitution(NonNegative(v, "restitution")); })
        .def_property(
            "tangent_speed", [](const ContactHandle& c) { return c.Get()->GetTangentSpeed(); },
            [](const ContactHandle& c, float v)
            {
                RequireFinite(v, "tangent_speed");
                c.Get()->SetTangentSpeed(v);
            },
            "m/s along the tangent, for conveyor belts; set it in pre_solve.")
        .def_property_readonly("manifold",
                               [](const ContactHandle& c) { return *c.Get()->GetManifold(); })
        .def_property_readonly(
            "world_manifold",
            [](const ContactHandle& c)
            {
                ktContact* contact = c.Get();
                ktWorldManifold wm;
                contact->GetWorldManifold(&wm);
                const int n = contact->GetManifold()->pointCount;
                py::list points;
                for (int i = 0; i < n; ++i)
                {
                    points.append(wm.points[i]);
                }
                py::dict d;
                d["normal"] = n > 0 ? py::cast(wm.normal) : py::none();
                d["points"] = points;
                return d;
            },
            "normal (A to B) and points (midway between the surfaces) in world coordinates.");
}
} // namespace

void BindBodies(py::module_& m)
{
    BindBody(m);
    BindFixture(m);
    BindContact(m);
}

} // namespace kinetra_py
