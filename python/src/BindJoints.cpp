// Joints: World.create_<kind>_joint for the ten kinds, with the definition's fields as keyword
// arguments, and one Python class per kind over a common Joint base.
//
// Sections: definition fields - creation - the Joint classes.
#include "PyVec.h"
#include "PyWorld.h"

#include <pybind11/stl.h>

#include <string>
#include <variant>
#include <vector>

namespace kinetra_py
{
namespace
{
// --------------------------------------------------------------------------- definition fields

/// One keyword argument of a joint definition: its Python name and the member it sets.
template <class Def> struct Field
{
    // Kept as a bare pointer and copied into the bound lambda with the table, so the text has to
    // outlive the module's functions. String literals meet that.
    const char* name;
    // The alternative held decides how ApplyFields converts the Python value. A further member
    // type needs a new alternative here and, unless it is bool, a RequireFinite overload that
    // accepts it.
    std::variant<float Def::*, bool Def::*, ktVec2 Def::*> member;
};

// Copies each leftover keyword into the definition by looking its name up in the kind's table. It
// runs after the initialiser, so an explicit keyword overrides what Initialize stored: with
// anchor=(0, 1) and reference_angle=0.5, the angle ends up 0.5. A throw part way leaves the
// definition half filled, which does no harm because it is a local of the caller and no joint
// exists yet.
template <class Def>
void ApplyFields(Def& def, const std::vector<Field<Def>>& fields, const py::kwargs& kwargs)
{
    // pybind11 puts here just the keywords that the bound signature did not claim by name, so
    // arguments such as anchor or user_data do not turn up in this loop.
    for (auto item : kwargs)
    {
        const std::string key = py::str(item.first);
        const Field<Def>* field = nullptr;
        // A linear search is enough for tables of about ten entries. There is no early exit, so a
        // name listed twice would resolve to its last entry; names must stay unique within a
        // table.
        for (const Field<Def>& f : fields)
        {
            if (key == f.name)
            {
                field = &f;
            }
        }
        if (field == nullptr)
        {
            // Builds the list of accepted names for the error, with a separator before each name
            // but the first. A rope joint reports "local_anchor_a, local_anchor_b, max_length".
            std::string names;
            for (const Field<Def>& f : fields)
            {
                names += std::string(names.empty() ? "" : ", ") + f.name;
            }
            throw py::type_error("unexpected keyword argument '" + key + "'; this joint takes " +
                                 names);
        }
        py::handle value = item.second;
        // The generic lambda is instantiated once for each pointer-to-member type, and the variant
        // picks the instance at run time. The decay strips the reference that decltype gives for
        // def.*member, leaving plain float, bool or ktVec2.
        std::visit(
            [&](auto member)
            {
                using T = std::decay_t<decltype(def.*member)>;
                // This has to be a compile-time branch: the other arm calls RequireFinite, which a
                // bool has no use for. The bool conversion follows Python truth, so 1 and 0 work
                // as well as True and False.
                if constexpr (std::is_same_v<T, bool>)
                {
                    def.*member = value.cast<bool>();
                }
                else
                {
                    // Converted and checked before the store, so a value of the wrong type or a
                    // NaN raises without touching the member. The field's Python name goes into
                    // the check to identify the argument.
                    const T v = value.cast<T>();
                    RequireFinite(v, field->name);
                    def.*member = v;
                }
            },
            field->member);
    }
}

// ----------------------------------------------------------------------------------- creation

/// The two bodies of a new joint: alive, of this world, distinct.
std::pair<ktBody*, ktBody*> Bodies(PyWorld& world, const BodyHandle& a, const BodyHandle& b)
{
    // Both handles are resolved before anything is compared, so a destroyed body is reported as
    // such and not as a world mismatch or a duplicate.
    ktBody* bodyA = a.Get();
    ktBody* bodyB = b.Get();
    // Worlds are compared by address: two worlds with equal settings are still different worlds,
    // and a joint cannot span them.
    if (&a.World() != &world || &b.World() != &world)
    {
        throw py::value_error("a joint's bodies must belong to its world");
    }
    // Compares the resolved pointers and not the handles, so two separate Python objects for one
    // body are caught too.
    if (bodyA == bodyB)
    {
        throw py::value_error("a joint connects two different bodies");
    }
    return {bodyA, bodyB};
}

// The last step shared by all the create methods. The definition arrives as a reference to its
// base class and goes on by address, so the fields of the derived kind stay intact for
// CreateJoint. The result is a handle of the kind's own Python class.
py::object Create(py::object self, ktJointDef& def, bool collideConnected, py::object userData)
{
    PyWorld& w = *self.cast<PyWorld*>();
    // Has to come before CreateJoint, so that a refused call leaves the world and its records as
    // they were.
    CheckUnlocked(w, "create a joint");
    def.collideConnected = collideConnected;
    ktJoint* joint = w.world->CreateJoint(&def);
    // The joint gets its record, with the user data, before MakeHandle is asked for a handle to
    // it. The user_data property later reads that same record through Find.
    w.Register(joint, std::move(userData));
    return JointToPython(MakeHandle(w, self, joint));
}

// Converts one initialiser argument and rejects non-finite components under the argument's name.
// Callers test for None first where the argument is optional.
ktVec2 Vec(py::object value, const char* name)
{
    const ktVec2 v = value.cast<ktVec2>();
    RequireFinite(v, name);
    return v;
}

/// Binds World.create_<kind>_joint(body_a, body_b, [initialiser arguments], **fields).
/// `init` sets the definition from the bodies and the initialiser arguments (None when absent).
template <class Def, class Init>
void DefCreate(WorldClass& world, const char* name, std::vector<Field<Def>> fields, Init init,
               std::vector<py::arg_v> initArgs, const char* doc)
{
    // The lambda outlives DefCreate, so the table and the initialiser are captured by value.
    // pybind11 derives the signature from the parameter list, which is why there is a fixed set of
    // five initialiser slots instead of a variable number.
    auto create = [fields, init](py::object self, const BodyHandle& a, const BodyHandle& b,
                                 py::object i1, py::object i2, py::object i3, py::object i4,
                                 py::object i5, bool collideConnected, py::object userData,
                                 const py::kwargs& kwargs)
    {
        PyWorld& w = *self.cast<PyWorld*>();
        auto bodies = Bodies(w, a, b);
        // A fresh definition for each call, so fields that the caller leaves out keep the defaults
        // of its constructor and nothing carries over from an earlier call.
        Def def;
        // The bodies must be in place before init runs, because the initialisers read d.bodyA and
        // d.bodyB to call Initialize.
        def.bodyA = bodies.first;
        def.bodyB = bodies.second;
        init(def, i1, i2, i3, i4, i5);
        ApplyFields(def, fields, kwargs);
        return Create(self, def, collideConnected, std::move(userData));
    };
    // Kinds with fewer initialiser arguments fill the signature with ones nobody passes; pybind11
    // keeps the names' pointers, so they are literals.
    static const char* const unused[] = {"_unused0", "_unused1", "_unused2", "_unused3",
                                         "_unused4"};
    // Pads the list to five, indexing the spare names by the current size. With a single "anchor"
    // the loop appends _unused1 to _unused4; with an empty list it appends all five. A kind may
    // supply at most five arguments, since just the first five are bound below.
    while (initArgs.size() < 5)
    {
        initArgs.push_back(py::arg_v(unused[initArgs.size()], py::none()));
    }
    // The names must follow the lambda's parameters in order, leaving out self and the trailing
    // kwargs. The initialiser arguments sit straight after the bodies, so they can also be passed
    // by position, as in create_revolute_joint(a, b, (0, 1)).
    world.def(name, create, py::arg("body_a"), py::arg("body_b"), initArgs[0], initArgs[1],
              initArgs[2], initArgs[3], initArgs[4], py::arg("collide_connected") = false,
              py::arg("user_data") = py::none(), doc);
}

// Nine kinds fit the DefCreate pattern of two bodies plus fields. The gear joint is bound by hand
// at the end, because it is built from two joints and takes its bodies from them.
void BindCreation(WorldClass& world)
{
    using O = py::object;
    DefCreate<ktRevoluteJointDef>(
        world, "create_revolute_joint",
        {{"local_anchor_a", &ktRevoluteJointDef::localAnchorA},
         {"local_anchor_b", &ktRevoluteJointDef::localAnchorB},
         {"reference_angle", &ktRevoluteJointDef::referenceAngle},
         {"enable_limit", &ktRevoluteJointDef::enableLimit},
         {"lower_angle", &ktRevoluteJointDef::lowerAngle},
         {"upper_angle", &ktRevoluteJointDef::upperAngle},
         {"enable_motor", &ktRevoluteJointDef::enableMotor},
         {"motor_speed", &ktRevoluteJointDef::motorSpeed},
         {"max_motor_torque", &ktRevoluteJointDef::maxMotorTorque}},
        [](ktRevoluteJointDef& d, O anchor, O, O, O, O)
        {
            // Without an anchor Initialize is skipped, and the local anchors and reference angle
            // come from the keywords or the definition's defaults. The other kinds with a single
            // anchor argument work the same way.
            if (!anchor.is_none())
            {
                d.Initialize(d.bodyA, d.bodyB, Vec(anchor, "anchor"));
            }
        },
        {py::arg_v("anchor", py::none())},
        "A hinge at a world anchor; angles in radians, motor speed rad/s, torque N m.");
    DefCreate<ktPrismaticJointDef>(
        world, "create_prismatic_joint",
        {{"local_anchor_a", &ktPrismaticJointDef::localAnchorA},
         {"local_anchor_b", &ktPrismaticJointDef::localAnchorB},
         {"local_axis_a", &ktPrismaticJointDef::localAxisA},
         {"reference_angle", &ktPrismaticJointDef::referenceAngle},
         {"enable_limit", &ktPrismaticJointDef::enableLimit},
         {"lower_translation", &ktPrismaticJointDef::lowerTranslation},
         {"upper_translation", &ktPrismaticJointDef::upperTranslation},
         {"enable_motor", &ktPrismaticJointDef::enableMotor},
         {"motor_speed", &ktPrismaticJointDef::motorSpeed},
         {"max_motor_force", &ktPrismaticJointDef::maxMotorForce}},
        [](ktPrismaticJointDef& d, O anchor, O axis, O, O, O)
        {
            // The anchor decides whether Initialize runs, and the axis is read just in that case.
            // A caller who works in local coordinates leaves out both and passes local_anchor_a,
            // local_anchor_b and local_axis_a.
            if (!anchor.is_none())
            {
                // With no axis given, the slider runs along world x.
                d.Initialize(d.bodyA, d.bodyB, Vec(anchor, "anchor"),
                             axis.is_none() ? ktVec2(1.0f, 0.0f) : Vec(axis, "axis"));
            }
        },
        {py::arg_v("anchor", py::none()), py::arg_v("axis", py::none())},
        "A slider along a world axis through a world anchor; metres, m/s, N.");
    DefCreate<ktDistanceJointDef>(
        world, "create_distance_joint",
        {{"local_anchor_a", &ktDistanceJointDef::localAnchorA},
         {"local_anchor_b", &ktDistanceJointDef::localAnchorB},
         {"length", &ktDistanceJointDef::length},
         {"frequency_hz", &ktDistanceJointDef::frequencyHz},
         {"damping_ratio", &ktDistanceJointDef::dampingRatio}},
        [](ktDistanceJointDef& d, O anchorA, O anchorB, O, O, O)
        {
            // Giving either anchor selects initialisation from world points, and then both are
            // converted, so they belong together. With neither, length and the local anchors come
            // from the keywords or defaults.
            if (!anchorA.is_none() || !anchorB.is_none())
            {
                d.Initialize(d.bodyA, d.bodyB, Vec(anchorA, "anchor_a"), Vec(anchorB, "anchor_b"));
            }
        },
        {py::arg_v("anchor_a", py::none()), py::arg_v("anchor_b", py::none())},
        "Keeps two world anchors at their distance; a spring with frequency_hz > 0.");
    // A rope has no world-space initialiser: the empty lambda does nothing, the empty argument
    // list is padded to five unused slots, and its values come in as keywords.
    DefCreate<ktRopeJointDef>(
        world, "create_rope_joint",
        {{"local_anchor_a", &ktRopeJointDef::localAnchorA},
         {"local_anchor_b", &ktRopeJointDef::localAnchorB},
         {"max_length", &ktRopeJointDef::maxLength}},
        [](ktRopeJointDef&, O, O, O, O, O) {}, {},
        "The anchors (local) never farther apart than max_length.");
    DefCreate<ktPulleyJointDef>(
        world, "create_pulley_joint",
        {{"ground_anchor_a", &ktPulleyJointDef::groundAnchorA},
         {"ground_anchor_b", &ktPulleyJointDef::groundAnchorB},
         {"local_anchor_a", &ktPulleyJointDef::localAnchorA},
         {"local_anchor_b", &ktPulleyJointDef::localAnchorB},
         {"length_a", &ktPulleyJointDef::lengthA},
         {"length_b", &ktPulleyJointDef::lengthB},
         {"ratio", &ktPulleyJointDef::ratio}},
        [](ktPulleyJointDef& d, O groundA, O groundB, O anchorA, O anchorB, O ratio)
        {
            // The first ground point switches the whole initialiser on. The other ground point and
            // both anchors are then converted as well, so the four points are given together; the
            // ratio alone may be left out and becomes 1.
            if (!groundA.is_none())
            {
                const float r = ratio.is_none() ? 1.0f : ratio.cast<float>();
                // Written as a negated comparison so that NaN is rejected: NaN > kt_epsilon is
                // false, and the negation turns that into an error. Zero and negative ratios fail
                // the same test, and infinity, which passes it, is stopped by isfinite.
                if (!(r > kt_epsilon) || !std::isfinite(r))
                {
                    throw py::value_error("a pulley's ratio must be positive");
                }
                d.Initialize(d.bodyA, d.bodyB, Vec(groundA, "ground_a"), Vec(groundB, "ground_b"),
                             Vec(anchorA, "anchor_a"), Vec(anchorB, "anchor_b"), r);
            }
        },
        {py::arg_v("ground_a", py::none()), py::arg_v("ground_b", py::none()),
         py::arg_v("anchor_a", py::none()), py::arg_v("anchor_b", py::none()),
         py::arg_v("ratio", py::none())},
        "Two bodies on ropes over two ground points: length_a + ratio * length_b is constant.");
    // No initialiser here either; the target is a world point passed as an ordinary keyword. It
    // can be moved after creation through MouseJoint.target.
    DefCreate<ktMouseJointDef>(
        world, "create_mouse_joint",
        {{"target", &ktMouseJointDef::target},
         {"max_force", &ktMouseJointDef::maxForce},
         {"frequency_hz", &ktMouseJointDef::frequencyHz},
         {"damping_ratio", &ktMouseJointDef::dampingRatio}},
        [](ktMouseJointDef&, O, O, O, O, O) {}, {},
        "Pulls body_b's point at the target towards the target with at most max_force (N); "
        "body_a is usually a static body.");
    DefCreate<ktWheelJointDef>(
        world, "create_wheel_joint",
        {{"local_anchor_a", &ktWheelJointDef::localAnchorA},
         {"local_anchor_b", &ktWheelJointDef::localAnchorB},
         {"local_axis_a", &ktWheelJointDef::localAxisA},
         {"enable_motor", &ktWheelJointDef::enableMotor},
         {"motor_speed", &ktWheelJointDef::motorSpeed},
         {"max_motor_torque", &ktWheelJointDef::maxMotorTorque},
         {"frequency_hz", &ktWheelJointDef::frequencyHz},
         {"damping_ratio", &ktWheelJointDef::dampingRatio}},
        [](ktWheelJointDef& d, O anchor, O axis, O, O, O)
        {
            // Same scheme as the prismatic joint, but the default axis is world y, so a wheel
            // moves up and down on its spring unless told otherwise.
            if (!anchor.is_none())
            {
                d.Initialize(d.bodyA, d.bodyB, Vec(anchor, "anchor"),
                             axis.is_none() ? ktVec2(0.0f, 1.0f) : Vec(axis, "axis"));
            }
        },
        {py::arg_v("anchor", py::none()), py::arg_v("axis", py::none())},
        "A wheel (body_b) on a sprung axle of body_a along a world axis.");
    // With an anchor, Initialize places the joint from the bodies as they stand at the call;
    // frequency_hz and damping_ratio are then applied on top as keywords.
    DefCreate<ktWeldJointDef>(
        world, "create_weld_joint",
        {{"local_anchor_a", &ktWeldJointDef::localAnchorA},
         {"local_anchor_b", &ktWeldJointDef::localAnchorB},
         {"reference_angle", &ktWeldJointDef::referenceAngle},
         {"frequency_hz", &ktWeldJointDef::frequencyHz},
         {"damping_ratio", &ktWeldJointDef::dampingRatio}},
        [](ktWeldJointDef& d, O anchor, O, O, O, O)
        {
            if (!anchor.is_none())
            {
                d.Initialize(d.bodyA, d.bodyB, Vec(anchor, "anchor"));
            }
        },
        {py::arg_v("anchor", py::none())}, "Glues two bodies at a world anchor.");
    // The anchor places the joint, while the two limits on force and torque come in as keywords or
    // stay at the definition's defaults.
    DefCreate<ktFrictionJointDef>(
        world, "create_friction_joint",
        {{"local_anchor_a", &ktFrictionJointDef::localAnchorA},
         {"local_anchor_b", &ktFrictionJointDef::localAnchorB},
         {"max_force", &ktFrictionJointDef::maxForce},
         {"max_torque", &ktFrictionJointDef::maxTorque}},
        [](ktFrictionJointDef& d, O anchor, O, O, O, O)
        {
            if (!anchor.is_none())
            {
                d.Initialize(d.bodyA, d.bodyB, Vec(anchor, "anchor"));
            }
        },
        {py::arg_v("anchor", py::none())},
        "Top-down friction up to max_force (N), max_torque (N m).");

    world.def(
        "create_gear_joint",
        [](py::object self, const JointHandle& joint1, const JointHandle& joint2, float ratio,
           bool collideConnected, py::object userData)
        {
            PyWorld& w = *self.cast<PyWorld*>();
            // Resolved first, since the type test and the body lookup below both dereference these
            // pointers.
            ktJoint* j1 = joint1.Get();
            ktJoint* j2 = joint2.Get();
            for (ktJoint* j : {j1, j2})
            {
                // The gear relation needs one scalar coordinate from each joint: an angle from a
                // revolute joint or a translation from a prismatic one. The two may be mixed, for
                // example to drive a slider from a hinge.
                if (j->GetType() != e_revoluteJoint && j->GetType() != e_prismaticJoint)
                {
                    throw py::value_error("a gear couples revolute or prismatic joints");
                }
            }
            // Finiteness is the sole condition on the ratio, so a negative one is accepted and
            // reverses the sense of the coupling.
            RequireFinite(ratio, "ratio");
            ktGearJointDef def;
            def.joint1 = j1;
            def.joint2 = j2;
            // The gear acts on the second body of each joint. If joint1 hinges wheel 1 to the
            // ground and joint2 hinges wheel 2 to the ground, both with the ground as body A, the
            // gear's bodies are the two wheels. The order of bodies chosen when those joints were
            // created therefore matters.
            def.bodyA = j1->GetBodyB();
            def.bodyB = j2->GetBodyB();
            def.ratio = ratio;
            // Called for its checks; the returned pair is dropped. Passing the same joint twice,
            // or two joints that share their body B, gives equal pointers and raises here, before
            // the gear is created.
            Bodies(w, MakeHandle(w, self, def.bodyA), MakeHandle(w, self, def.bodyB));
            return Create(self, def, collideConnected, std::move(userData));
        },
        py::arg("joint1"), py::arg("joint2"), py::arg("ratio") = 1.0f,
        py::arg("collide_connected") = false, py::arg("user_data") = py::none(),
        "Couples two revolute or prismatic joints: coordinate1 + ratio * coordinate2 is "
        "constant.");
}

// ----------------------------------------------------------------------------- the Joint classes

const char* KindName(ktJointType type)
{
    // Serves both the type property and the repr. The results are string literals, so callers may
    // keep the pointers.
    switch (type)
    {
    case e_revoluteJoint:
        return "revolute";
    case e_prismaticJoint:
        return "prismatic";
    case e_distanceJoint:
        return "distance";
    case e_pulleyJoint:
        return "pulley";
    case e_mouseJoint:
        return "mouse";
    case e_gearJoint:
        return "gear";
    case e_wheelJoint:
        return "wheel";
    case e_weldJoint:
        return "weld";
    case e_frictionJoint:
        return "friction";
    case e_ropeJoint:
        return "rope";
    default:
        return "unknown";
    }
}

// Adds no data to JointHandle. The parameter exists to give each joint kind its own C++ type,
// which pybind11 needs in order to map it to its own Python class.
template <class J> struct KindHandle : JointHandle
{
    // Goes through Get on each access, so a handle kept after its joint was destroyed is checked
    // again every time. The cast itself is unchecked and relies on JointToPython having chosen J
    // from the joint's real type.
    J* Joint() const { return static_cast<J*>(Get()); }
};

// The caller must already have matched J to GetType, because nothing here verifies it.
template <class J> KindHandle<J> As(const JointHandle& h)
{
    KindHandle<J> out;
    // Assigns through the base so that all of the handle's state is copied. KindHandle has no
    // members of its own that could be left unset.
    static_cast<JointHandle&>(out) = h;
    return out;
}

/// A float property with a getter and a setter that checks finiteness.
template <class J, class C>
void FloatProperty(C& cls, const char* name, float (J::*get)() const, void (J::*set)(float))
{
    // The lambdas live as long as the class, so the member pointers and the name are captured by
    // value, and the name must be a literal. J is deduced from the accessors: each must be
    // declared in the joint class itself, as an inherited one would deduce the base and bind the
    // property to the wrong handle type.
    cls.def_property(
        name, [get](const KindHandle<J>& h) { return (h.Joint()->*get)(); },
        [set, name](const KindHandle<J>& h, float v)
        {
            // Checked ahead of the setter, so assigning NaN or infinity raises and the joint keeps
            // its old value.
            RequireFinite(v, name);
            (h.Joint()->*set)(v);
        });
}

// The same scheme as FloatProperty without the finiteness check, which has no meaning for a bool.
template <class J, class C>
void BoolProperty(C& cls, const char* name, bool (J::*get)() const, void (J::*set)(bool))
{
    cls.def_property(
        name, [get](const KindHandle<J>& h) { return (h.Joint()->*get)(); },
        [set](const KindHandle<J>& h, bool v) { (h.Joint()->*set)(v); });
}

// R is deduced from the getter, so one template serves floats and the ktVec2 ground anchors alike.
// Assigning to such a property from Python raises AttributeError.
template <class J, class R, class C> void ReadOnly(C& cls, const char* name, R (J::*get)() const)
{
    cls.def_property_readonly(name, [get](const KindHandle<J>& h) { return (h.Joint()->*get)(); });
}

// Naming JointHandle as the base gives each kind the common properties and lets it be passed
// wherever a Joint is expected. pybind11 requires the base to be registered before this runs.
template <class J> py::class_<KindHandle<J>, JointHandle> Kind(py::module_& m, const char* name)
{
    return py::class_<KindHandle<J>, JointHandle>(m, name);
}

void BindJointClasses(py::module_& m)
{
    // Registered first because the kinds below derive from it. No constructor is bound, so Python
    // code cannot make a Joint directly.
    py::class_<JointHandle> joint(m, "Joint", HandleGc<JointHandle>(),
                                  "A joint; made by the World.create_*_joint methods.");
    // Equality tests the type first, so comparing with an unrelated object gives False instead of
    // a cast error. It compares the serial as well as the pointer, since an address can be reused
    // after a joint is destroyed. The hash uses the serial alone, which agrees with equality:
    // equal handles have equal serials. Bodies are returned as new handles that share this
    // handle's owner.
    joint
        .def("__eq__",
             [](const JointHandle& a, const py::object& b)
             {
                 return py::isinstance<JointHandle>(b) &&
                        a.ptr == b.cast<const JointHandle&>().ptr &&
                        a.serial == b.cast<const JointHandle&>().serial;
             })
        .def("__hash__", [](const JointHandle& h) { return std::hash<std::uint64_t>()(h.serial); })
        .def_property_readonly("alive", &JointHandle::Alive)
        .def_property_readonly("type",
                               [](const JointHandle& h) { return KindName(h.Get()->GetType()); })
        .def_property_readonly("body_a", [](const JointHandle& h)
                               { return MakeHandle(h.World(), h.owner, h.Get()->GetBodyA()); })
        .def_property_readonly("body_b", [](const JointHandle& h)
                               { return MakeHandle(h.World(), h.owner, h.Get()->GetBodyB()); })
        .def_property_readonly("anchor_a",
                               [](const JointHandle& h) { return h.Get()->GetAnchorA(); })
        .def_property_readonly("anchor_b",
                               [](const JointHandle& h) { return h.Get()->GetAnchorB(); })
        .def(
            "reaction_force",
            [](const JointHandle& h, float invDt) { return h.Get()->GetReactionForce(invDt); },
            py::arg("inv_dt"), "Force on body B in the last step (N), given 1/dt.")
        .def(
            "reaction_torque",
            [](const JointHandle& h, float invDt) { return h.Get()->GetReactionTorque(invDt); },
            py::arg("inv_dt"))
        .def_property_readonly("collide_connected",
                               [](const JointHandle& h) { return h.Get()->GetCollideConnected(); })
        .def_property_readonly("active", [](const JointHandle& h) { return h.Get()->IsActive(); })
        .def_property(
            "user_data",
            [](const JointHandle& h)
            {
                // Called for its check alone. It has to precede Find, whose result is dereferenced
                // without a null test.
                h.Get();
                return h.World().Find(h.ptr)->userData;
            },
            [](const JointHandle& h, py::object v)
            {
                h.Get();
                h.World().Find(h.ptr)->userData = std::move(v);
            })
        .def("destroy", [](const JointHandle& h) { h.World().DestroyJoint(h.Get()); })
        .def("__repr__",
             [](const JointHandle& h)
             {
                 // Tests Alive instead of calling Get, so printing a destroyed joint gives text
                 // and not an exception. The raw pointer is read just in the live branch.
                 return h.Alive()
                            ? std::string("<kinetra.Joint ") + KindName(h.ptr->GetType()) + ">"
                            : std::string("<kinetra.Joint (destroyed)>");
             });

    auto revolute = Kind<ktRevoluteJoint>(m, "RevoluteJoint");
    ReadOnly(revolute, "joint_angle", &ktRevoluteJoint::GetJointAngle);
    ReadOnly(revolute, "joint_speed", &ktRevoluteJoint::GetJointSpeed);
    ReadOnly(revolute, "reference_angle", &ktRevoluteJoint::GetReferenceAngle);
    BoolProperty(revolute, "limit_enabled", &ktRevoluteJoint::IsLimitEnabled,
                 &ktRevoluteJoint::EnableLimit);
    // The limits are read-only one by one and change together through set_limits. Going from [0,
    // 1] to [2, 3] with separate setters would pass through lower 2 above upper 1.
    ReadOnly(revolute, "lower_limit", &ktRevoluteJoint::GetLowerLimit);
    ReadOnly(revolute, "upper_limit", &ktRevoluteJoint::GetUpperLimit);
    revolute.def("set_limits",
                 [](const KindHandle<ktRevoluteJoint>& h, float lower, float upper)
                 {
                     // These checks come before the comparison because lower > upper is false when
                     // either is NaN, which would let it through.
                     RequireFinite(lower, "lower");
                     RequireFinite(upper, "upper");
                     // Equal limits are accepted and hold the joint at a single angle.
                     if (lower > upper)
                     {
                         throw py::value_error("lower must not exceed upper");
                     }
                     h.Joint()->SetLimits(lower, upper);
                 });
    BoolProperty(revolute, "motor_enabled", &ktRevoluteJoint::IsMotorEnabled,
                 &ktRevoluteJoint::EnableMotor);
    FloatProperty(revolute, "motor_speed", &ktRevoluteJoint::GetMotorSpeed,
                  &ktRevoluteJoint::SetMotorSpeed);
    FloatProperty(revolute, "max_motor_torque", &ktRevoluteJoint::GetMaxMotorTorque,
                  &ktRevoluteJoint::SetMaxMotorTorque);
    // The argument is the inverse time step, as for reaction_torque: 60 for steps of 1/60 s. It
    // has no bound name, so it is passed by position.
    revolute.def("motor_torque", [](const KindHandle<ktRevoluteJoint>& h, float invDt)
                 { return h.Joint()->GetMotorTorque(invDt); });

    auto prismatic = Kind<ktPrismaticJoint>(m, "PrismaticJoint");
    ReadOnly(prismatic, "joint_translation", &ktPrismaticJoint::GetJointTranslation);
    ReadOnly(prismatic, "joint_speed", &ktPrismaticJoint::GetJointSpeed);
    BoolProperty(prismatic, "limit_enabled", &ktPrismaticJoint::IsLimitEnabled,
                 &ktPrismaticJoint::EnableLimit);
    ReadOnly(prismatic, "lower_limit", &ktPrismaticJoint::GetLowerLimit);
    ReadOnly(prismatic, "upper_limit", &ktPrismaticJoint::GetUpperLimit);
    // Follows the revolute version, with translations in metres in place of angles.
    prismatic.def("set_limits",
                  [](const KindHandle<ktPrismaticJoint>& h, float lower, float upper)
                  {
                      RequireFinite(lower, "lower");
                      RequireFinite(upper, "upper");
                      if (lower > upper)
                      {
                          throw py::value_error("lower must not exceed upper");
                      }
                      h.Joint()->SetLimits(lower, upper);
                  });
    BoolProperty(prismatic, "motor_enabled", &ktPrismaticJoint::IsMotorEnabled,
                 &ktPrismaticJoint::EnableMotor);
    FloatProperty(prismatic, "motor_speed", &ktPrismaticJoint::GetMotorSpeed,
                  &ktPrismaticJoint::SetMotorSpeed);
    FloatProperty(prismatic, "max_motor_force", &ktPrismaticJoint::GetMaxMotorForce,
                  &ktPrismaticJoint::SetMaxMotorForce);
    prismatic.def("motor_force", [](const KindHandle<ktPrismaticJoint>& h, float invDt)
                  { return h.Joint()->GetMotorForce(invDt); });

    // These setters act on the live joint; the definition it was made from plays no part after
    // creation.
    auto distance = Kind<ktDistanceJoint>(m, "DistanceJoint");
    FloatProperty(distance, "length", &ktDistanceJoint::GetLength, &ktDistanceJoint::SetLength);
    FloatProperty(distance, "frequency_hz", &ktDistanceJoint::GetFrequency,
                  &ktDistanceJoint::SetFrequency);
    FloatProperty(distance, "damping_ratio", &ktDistanceJoint::GetDampingRatio,
                  &ktDistanceJoint::SetDampingRatio);

    auto rope = Kind<ktRopeJoint>(m, "RopeJoint");
    ReadOnly(rope, "max_length", &ktRopeJoint::GetMaxLength);
    // Read from the limit state that the joint holds, not worked out here from the distance
    // between the anchors.
    rope.def_property_readonly("taut", [](const KindHandle<ktRopeJoint>& h)
                               { return h.Joint()->GetLimitState() == e_atUpperLimit; });

    // Everything specific to a pulley is read-only from Python, so a different ratio or ground
    // point means destroying the joint and creating another.
    auto pulley = Kind<ktPulleyJoint>(m, "PulleyJoint");
    ReadOnly(pulley, "ground_anchor_a", &ktPulleyJoint::GetGroundAnchorA);
    ReadOnly(pulley, "ground_anchor_b", &ktPulleyJoint::GetGroundAnchorB);
    ReadOnly(pulley, "length_a", &ktPulleyJoint::GetLengthA);
    ReadOnly(pulley, "length_b", &ktPulleyJoint::GetLengthB);
    ReadOnly(pulley, "ratio", &ktPulleyJoint::GetRatio);

    auto mouse = Kind<ktMouseJoint>(m, "MouseJoint");
    // Written out because FloatProperty handles floats alone, but it keeps the same order: check
    // both components, then set.
    mouse.def_property(
        "target", [](const KindHandle<ktMouseJoint>& h) { return h.Joint()->GetTarget(); },
        [](const KindHandle<ktMouseJoint>& h, ktVec2 target)
        {
            RequireFinite(target, "target");
            h.Joint()->SetTarget(target);
        });
    FloatProperty(mouse, "max_force", &ktMouseJoint::GetMaxForce, &ktMouseJoint::SetMaxForce);
    FloatProperty(mouse, "frequency_hz", &ktMouseJoint::GetFrequency, &ktMouseJoint::SetFrequency);
    FloatProperty(mouse, "damping_ratio", &ktMouseJoint::GetDampingRatio,
                  &ktMouseJoint::SetDampingRatio);

    auto gear = Kind<ktGearJoint>(m, "GearJoint");
    FloatProperty(gear, "ratio", &ktGearJoint::GetRatio, &ktGearJoint::SetRatio);
    // Passing through JointToPython gives a RevoluteJoint or PrismaticJoint with its own
    // properties, not a plain Joint. Each read builds a new Python object, so compare with == and
    // not with "is".
    gear.def_property_readonly(
        "joint1", [](const KindHandle<ktGearJoint>& h)
        { return JointToPython(MakeHandle(h.World(), h.owner, h.Joint()->GetJoint1())); });
    gear.def_property_readonly(
        "joint2", [](const KindHandle<ktGearJoint>& h)
        { return JointToPython(MakeHandle(h.World(), h.owner, h.Joint()->GetJoint2())); });

    auto wheel = Kind<ktWheelJoint>(m, "WheelJoint");
    ReadOnly(wheel, "joint_translation", &ktWheelJoint::GetJointTranslation);
    ReadOnly(wheel, "joint_speed", &ktWheelJoint::GetJointSpeed);
    BoolProperty(wheel, "motor_enabled", &ktWheelJoint::IsMotorEnabled, &ktWheelJoint::EnableMotor);
    FloatProperty(wheel, "motor_speed", &ktWheelJoint::GetMotorSpeed, &ktWheelJoint::SetMotorSpeed);
    FloatProperty(wheel, "max_motor_torque", &ktWheelJoint::GetMaxMotorTorque,
                  &ktWheelJoint::SetMaxMotorTorque);
    // The wheel's accessors carry "Spring" in their names; the Python names match the keywords of
    // create_wheel_joint and the spring properties of the other kinds.
    FloatProperty(wheel, "frequency_hz", &ktWheelJoint::GetSpringFrequency,
                  &ktWheelJoint::SetSpringFrequency);
    FloatProperty(wheel, "damping_ratio", &ktWheelJoint::GetSpringDampingRatio,
                  &ktWheelJoint::SetSpringDampingRatio);

    auto weld = Kind<ktWeldJoint>(m, "WeldJoint");
    // Read-only, while the two spring values below can be tuned on a live joint.
    ReadOnly(weld, "reference_angle", &ktWeldJoint::GetReferenceAngle);
    FloatProperty(weld, "frequency_hz", &ktWeldJoint::GetFrequency, &ktWeldJoint::SetFrequency);
    FloatProperty(weld, "damping_ratio", &ktWeldJoint::GetDampingRatio,
                  &ktWeldJoint::SetDampingRatio);

    auto friction = Kind<ktFrictionJoint>(m, "FrictionJoint");
    FloatProperty(friction, "max_force", &ktFrictionJoint::GetMaxForce,
                  &ktFrictionJoint::SetMaxForce);
    FloatProperty(friction, "max_torque", &ktFrictionJoint::GetMaxTorque,
                  &ktFrictionJoint::SetMaxTorque);
}
} // namespace

// Chooses the Python class from the joint's run-time type. Both joint creation and the gear's
// joint1 and joint2 go through it, so they agree on the class returned.
py::object JointToPython(const JointHandle& h)
{
    // A destroyed joint has no type left to read, so its handle is returned as the plain Joint,
    // which can still answer alive, ==, hash and repr.
    if (!h.Alive())
    {
        return py::cast(h);
    }
    // Each case must name the class that belongs to its enumerator, since the cast in KindHandle
    // trusts this pairing. A new kind needs a case here and in KindName, and a Kind registration,
    // without which py::cast fails for the unknown type.
    switch (h.ptr->GetType())
    {
    case e_revoluteJoint:
        return py::cast(As<ktRevoluteJoint>(h));
    case e_prismaticJoint:
        return py::cast(As<ktPrismaticJoint>(h));
    case e_distanceJoint:
        return py::cast(As<ktDistanceJoint>(h));
    case e_pulleyJoint:
        return py::cast(As<ktPulleyJoint>(h));
    case e_mouseJoint:
        return py::cast(As<ktMouseJoint>(h));
    case e_gearJoint:
        return py::cast(As<ktGearJoint>(h));
    case e_wheelJoint:
        return py::cast(As<ktWheelJoint>(h));
    case e_weldJoint:
        return py::cast(As<ktWeldJoint>(h));
    case e_frictionJoint:
        return py::cast(As<ktFrictionJoint>(h));
    case e_ropeJoint:
        return py::cast(As<ktRopeJoint>(h));
    default:
        return py::cast(h);
    }
}

void BindJoints(py::module_& m, WorldClass& world)
{
    // The classes go first so that pybind11 already knows JointHandle when create_gear_joint is
    // defined and can show it as Joint in the generated signature.
    BindJointClasses(m);
    BindCreation(world);
}

} // namespace kinetra_py
