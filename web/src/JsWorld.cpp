// The WebAssembly core of the JavaScript package: a world whose bodies, fixtures and joints are
// named by integer ids, never by pointers, so that JavaScript can hold nothing that dangles. Every
// call checks its ids; a dead one is reported through the return value (NaN, -1 or false) and
// the package's JavaScript layer (index.mjs) turns that into an Error. Listener calls go to a
// JavaScript object whose methods that layer wraps, so an exception thrown by user code never
// unwinds through the engine's step.
//
// Sections: the world and its registry - bodies - fixtures and shapes - joints - stepping and
// listeners - queries - batch access - bindings.
#include <kinetra/kinetra.h>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using emscripten::val;

namespace
{
// --------------------------------------------------------------------------- the world and its
// registry

bool Finite(float v)
{
    // False for NaN and for both infinities.
    return std::isfinite(v);
}

// Only an undefined field takes the fallback. A NaN that is present comes through as it is, which
// is why CreateBody tests its numbers after reading them.
float Number(const val& def, const char* name, float fallback)
{
    const val v = def[name];
    return v.isUndefined() ? fallback : v.as<float>();
}

bool Flag(const val& def, const char* name, bool fallback)
{
    const val v = def[name];
    return v.isUndefined() ? fallback : v.as<bool>();
}

// Takes elements 0 and 1 of an array-like value; further elements are ignored.
ktVec2 Vec(const val& def, const char* name, const ktVec2& fallback)
{
    const val v = def[name];
    if (v.isUndefined())
    {
        return fallback;
    }
    return ktVec2(v[0].as<float>(), v[1].as<float>());
}

// Objects made by the Create methods enter the registry through Add, which gives them an id, and
// leave it through Forget, either in a Destroy method or in SayGoodbye when the engine removes
// them along with a body. Methods that take an id turn it back into a pointer with Get. The object
// is also the world's own contact and destruction listener and passes those calls on to
// JavaScript. Contacts have no ids; they are lent out with the current m_epoch and expire as it
// advances.
class JsWorld : public ktContactListener, public ktDestructionListener
{
public:
    explicit JsWorld(float gx, float gy) : m_world(ktVec2(gx, gy)), m_listener(val::null())
    {
        // The world calls back through this pointer, so the object has to stay at one address for
        // as long as the world runs.
        m_world.SetContactListener(this);
        m_world.SetDestructionListener(this);
    }

    // ----------------------------------------------------------------------------------- bodies

    /// A new body from a definition object; -1 when the world is stepping or the definition is
    /// not finite.
    int CreateBody(const val& def)
    {
        // Listener methods run in the middle of a step, so JavaScript can arrive here while the
        // world is locked.
        if (m_world.IsLocked())
        {
            return -1;
        }
        ktBodyDef bd;
        // A missing type and any string other than the two tested below both give a static body.
        const std::string type =
            def["type"].isUndefined() ? "static" : def["type"].as<std::string>();
        bd.type = type == "dynamic"     ? kt_dynamicBody
                  : type == "kinematic" ? kt_kinematicBody
                                        : kt_staticBody;
        bd.position = Vec(def, "position", ktVec2(0.0f, 0.0f));
        bd.angle = Number(def, "angle", 0.0f);
        bd.linearVelocity = Vec(def, "linearVelocity", ktVec2(0.0f, 0.0f));
        bd.angularVelocity = Number(def, "angularVelocity", 0.0f);
        bd.linearDamping = Number(def, "linearDamping", 0.0f);
        bd.angularDamping = Number(def, "angularDamping", 0.0f);
        bd.allowSleep = Flag(def, "allowSleep", true);
        bd.awake = Flag(def, "awake", true);
        bd.fixedRotation = Flag(def, "fixedRotation", false);
        bd.bullet = Flag(def, "bullet", false);
        bd.gravityScale = Number(def, "gravityScale", 1.0f);
        // All checks come before the engine call, so a refused definition leaves the world and the
        // registry unchanged.
        for (float v : {bd.position.x, bd.position.y, bd.angle, bd.linearVelocity.x,
                        bd.linearVelocity.y, bd.angularVelocity, bd.gravityScale})
        {
            if (!Finite(v))
            {
                return -1;
            }
        }
        // Written as a negated comparison so that NaN is refused too: NaN >= 0 is false, and so is
        // -1 >= 0.
        if (!(bd.linearDamping >= 0.0f) || !(bd.angularDamping >= 0.0f))
        {
            return -1;
        }
        ktBody* body = m_world.CreateBody(&bd);
        const int id = Add(body);
        // Appending keeps creation order, which fixes the body's row in Poses, Velocities,
        // SetPoses and BodyIds.
        m_bodies.push_back(body);
        return id;
    }

    bool DestroyBody(int id)
    {
        ktBody* body = Get<ktBody>(id);
        if (body == nullptr || m_world.IsLocked())
        {
            return false;
        }
        m_world.DestroyBody(body); // its fixtures and joints are forgotten in SayGoodbye
        // The destruction listener is told of joints and fixtures but not of bodies, so the body's
        // own id is dropped here. From here on the pointer is only compared and looked up, never
        // followed.
        Forget(body);
        for (size_t i = 0; i < m_bodies.size(); ++i)
        {
            if (m_bodies[i] == body)
            {
                // Erasing closes the gap: with bodies 4, 7 and 9, destroying 7 moves 9 from row 2
                // to row 1 of the batch arrays. Callers that cache rows have to read BodyIds
                // again.
                m_bodies.erase(m_bodies.begin() + static_cast<long>(i));
                break;
            }
        }
        // The body's contacts are gone as well, so contact pointers lent out earlier must no
        // longer be accepted.
        ++m_epoch;
        return true;
    }

    // Ids count upwards and are not reused, so an id that has died stays dead even if the engine
    // puts a new object at the same address.
    bool Alive(int id) const { return m_objects.count(id) != 0; }

    /// Position x, y, angle, velocity x, y, angular velocity, mass, inertia, awake; NaN-filled
    /// for a dead id.
    val BodyState(int id)
    {
        float s[9];
        ktBody* b = Get<ktBody>(id);
        if (b == nullptr)
        {
            for (float& v : s)
            {
                v = NAN;
            }
        }
        else
        {
            const float state[9] = {b->GetPosition().x,
                                    b->GetPosition().y,
                                    b->GetAngle(),
                                    b->GetLinearVelocity().x,
                                    b->GetLinearVelocity().y,
                                    b->GetAngularVelocity(),
                                    b->GetMass(),
                                    b->GetInertia(),
                                    b->IsAwake() ? 1.0f : 0.0f};
            std::copy(state, state + 9, s);
        }
        // The view is only a window onto the module's memory. Building a new Float32Array from it
        // copies the values, so the result outlives the local array.
        return val::global("Float32Array").new_(emscripten::typed_memory_view(9, s));
    }

    // Refused during a step, unlike SetVelocity, because it moves the body directly.
    bool SetTransform(int id, float x, float y, float angle)
    {
        ktBody* b = Get<ktBody>(id);
        if (b == nullptr || m_world.IsLocked() || !Finite(x) || !Finite(y) || !Finite(angle))
        {
            return false;
        }
        b->SetTransform(ktVec2(x, y), angle);
        return true;
    }

    // There is no lock test, so a listener may call this during a step. All three numbers are
    // checked first, so linear and angular velocity change together or not at all.
    bool SetVelocity(int id, float vx, float vy, float w)
    {
        ktBody* b = Get<ktBody>(id);
        if (b == nullptr || !Finite(vx) || !Finite(vy) || !Finite(w))
        {
            return false;
        }
        b->SetLinearVelocity(ktVec2(vx, vy));
        b->SetAngularVelocity(w);
        return true;
    }

    bool ApplyForce(int id, float fx, float fy, float px, float py, bool impulse)
    {
        ktBody* b = Get<ktBody>(id);
        if (b == nullptr || !Finite(fx) || !Finite(fy) || !Finite(px) || !Finite(py))
        {
            return false;
        }
        // An impulse changes momentum at once, while a force acts over the time step: on a mass of
        // 2, an impulse of 4 through the centre changes the speed by 2 whatever the step length.
        if (impulse)
        {
            b->ApplyLinearImpulse(ktVec2(fx, fy), ktVec2(px, py));
        }
        else
        {
            b->ApplyForce(ktVec2(fx, fy), ktVec2(px, py));
        }
        return true;
    }

    bool SetAwake(int id, bool flag)
    {
        ktBody* b = Get<ktBody>(id);
        if (b == nullptr)
        {
            return false;
        }
        b->SetAwake(flag);
        return true;
    }

    // ------------------------------------------------------------------------ fixtures and shapes

    /// A fixture from a shape description ({kind, radius, center, vertices, loop}) and material
    /// fields; -1 when the body is dead, the world is stepping or the shape is unusable.
    int CreateFixture(int bodyId, const val& shape, const val& def)
    {
        ktBody* b = Get<ktBody>(bodyId);
        if (b == nullptr || m_world.IsLocked())
        {
            return -1;
        }
        const std::string kind = shape["kind"].as<std::string>();
        std::vector<ktVec2> points;
        // Vertices are read before the kind is looked at, so a non-finite vertex refuses the call
        // even for a circle, which does not use them.
        if (!shape["vertices"].isUndefined())
        {
            const int n = shape["vertices"]["length"].as<int>();
            for (int i = 0; i < n; ++i)
            {
                const val p = shape["vertices"][i];
                points.emplace_back(p[0].as<float>(), p[1].as<float>());
                if (!Finite(points.back().x) || !Finite(points.back().y))
                {
                    return -1;
                }
            }
        }
        // All four are declared here and not inside the branches, because engineShape points at
        // one of them until CreateFixture at the end has used it.
        ktCircleShape circle;
        ktPolygonShape polygon;
        ktEdgeShape edge;
        ktChainShape chain;
        const ktShape* engineShape = nullptr;
        if (kind == "circle")
        {
            circle.m_radius = Number(shape, "radius", 0.0f);
            circle.m_p = Vec(shape, "center", ktVec2(0.0f, 0.0f));
            // The first test refuses zero, negative and NaN, the second infinity. A missing radius
            // reads as 0 and is refused with them.
            if (!(circle.m_radius > 0.0f) || !Finite(circle.m_radius))
            {
                return -1;
            }
            engineShape = &circle;
        }
        else if (kind == "polygon")
        {
            // The engine's polygon is built only from 3 to kt_maxPolygonVertices points that do
            // not all lie on a line or in one spot.
            if (points.size() < 3 || points.size() > kt_maxPolygonVertices || !SpansArea(points))
            {
                return -1;
            }
            polygon.Set(points.data(), static_cast<int>(points.size()));
            engineShape = &polygon;
        }
        else if (kind == "edge")
        {
            if (points.size() != 2 || !Apart(points[0], points[1]))
            {
                return -1;
            }
            edge.Set(points[0], points[1]);
            engineShape = &edge;
        }
        else if (kind == "chain")
        {
            const bool loop = Flag(shape, "loop", false);
            // A loop needs three points to enclose anything; an open chain needs two for its
            // single segment.
            if (points.size() < (loop ? 3u : 2u))
            {
                return -1;
            }
            // Only neighbours are compared, since each pair becomes a segment: four points give
            // the pairs 0-1, 1-2 and 2-3. Points that are not neighbours may coincide.
            for (size_t i = 0; i + 1 < points.size(); ++i)
            {
                if (!Apart(points[i], points[i + 1]))
                {
                    return -1;
                }
            }
            // The closing segment from the last point to the first exists only in a loop, so only
            // then is it checked.
            if (loop && !Apart(points.back(), points.front()))
            {
                return -1;
            }
            if (loop)
            {
                chain.CreateLoop(points.data(), static_cast<int>(points.size()));
            }
            else
            {
                chain.CreateChain(points.data(), static_cast<int>(points.size()));
            }
            engineShape = &chain;
        }
        else
        {
            return -1;
        }
        ktFixtureDef fd;
        fd.shape = engineShape;
        fd.density = Number(def, "density", 0.0f);
        fd.friction = Number(def, "friction", 0.2f);
        fd.restitution = Number(def, "restitution", 0.0f);
        fd.isSensor = Flag(def, "isSensor", false);
        // The filter fields travel as floats. A float holds every whole number up to 16777216
        // exactly, so no 16-bit mask loses a bit. The defaults are category bit 1 and a mask with
        // all 16 bits set.
        fd.filter.categoryBits = static_cast<uint16_t>(Number(def, "categoryBits", 1.0f));
        fd.filter.maskBits = static_cast<uint16_t>(Number(def, "maskBits", 65535.0f));
        fd.filter.groupIndex = static_cast<int16_t>(Number(def, "groupIndex", 0.0f));
        // The negated comparisons catch negative values and NaN, and Finite then catches infinity.
        if (!(fd.density >= 0.0f) || !(fd.friction >= 0.0f) || !(fd.restitution >= 0.0f) ||
            !Finite(fd.density) || !Finite(fd.friction) || !Finite(fd.restitution))
        {
            return -1;
        }
        return Add(b->CreateFixture(&fd));
    }

    /// The body id of a fixture, -1 when dead.
    int FixtureBody(int id)
    {
        // The engine supplies the body pointer and the registry turns it back into the id that
        // CreateBody returned.
        ktFixture* f = Get<ktFixture>(id);
        return f == nullptr ? -1 : IdOf(f->GetBody());
    }

    bool DestroyFixture(int id)
    {
        ktFixture* f = Get<ktFixture>(id);
        if (f == nullptr || m_world.IsLocked())
        {
            return false;
        }
        f->GetBody()->DestroyFixture(f);
        // Forget ignores a pointer it does not know, so this is correct whether or not the engine
        // has already reported the fixture through SayGoodbye.
        Forget(f);
        // Contacts of the fixture may have been lent out, and they end with it.
        ++m_epoch;
        return true;
    }

    // Everything is checked before the first setter runs, so a refused call changes none of the
    // three values.
    bool SetFixtureMaterial(int id, float friction, float restitution, bool sensor)
    {
        ktFixture* f = Get<ktFixture>(id);
        if (f == nullptr || !(friction >= 0.0f) || !(restitution >= 0.0f) || !Finite(friction) ||
            !Finite(restitution))
        {
            return false;
        }
        f->SetFriction(friction);
        f->SetRestitution(restitution);
        f->SetSensor(sensor);
        return true;
    }

    // ------------------------------------------------------------------------------------ joints

    /// A joint of the named kind between two live bodies, from the definition object's fields (in
    /// world coordinates where the kind has an Initialize); -1 when refused.
    int CreateJoint(const std::string& kind, int idA, int idB, const val& def)
    {
        ktBody* a = Get<ktBody>(idA);
        ktBody* b = Get<ktBody>(idB);
        // A joint needs two different bodies; the same id given twice is refused like a dead one.
        if (a == nullptr || b == nullptr || a == b || m_world.IsLocked())
        {
            return -1;
        }
        const bool collide = Flag(def, "collideConnected", false);
        // The common ending of every kind. It takes the base definition by reference, so each
        // branch can pass its own type, and it sets collideConnected last, after any Initialize
        // call. The new joint is registered as a ktJoint pointer, the type that Get asks for
        // later.
        auto make = [&](ktJointDef& jd)
        {
            jd.collideConnected = collide;
            return Add(m_world.CreateJoint(&jd));
        };
        const ktVec2 zero(0.0f, 0.0f);
        if (kind == "revolute")
        {
            ktRevoluteJointDef jd;
            // Without an anchor the pivot is body A's position, whereas the prismatic, wheel, weld
            // and friction kinds fall back to body B's.
            jd.Initialize(a, b, Vec(def, "anchor", a->GetPosition()));
            jd.enableLimit = Flag(def, "enableLimit", false);
            jd.lowerAngle = Number(def, "lowerAngle", 0.0f);
            jd.upperAngle = Number(def, "upperAngle", 0.0f);
            jd.enableMotor = Flag(def, "enableMotor", false);
            jd.motorSpeed = Number(def, "motorSpeed", 0.0f);
            jd.maxMotorTorque = Number(def, "maxMotorTorque", 0.0f);
            return make(jd);
        }
        if (kind == "prismatic" || kind == "wheel")
        {
            const ktVec2 anchor = Vec(def, "anchor", b->GetPosition());
            // The default axis depends on the kind: a prismatic joint slides along x, (1, 0), and
            // a wheel travels along y, (0, 1).
            const ktVec2 axis = Vec(
                def, "axis", ktVec2(kind == "wheel" ? 0.0f : 1.0f, kind == "wheel" ? 1.0f : 0.0f));
            if (kind == "prismatic")
            {
                ktPrismaticJointDef jd;
                jd.Initialize(a, b, anchor, axis);
                jd.enableLimit = Flag(def, "enableLimit", false);
                jd.lowerTranslation = Number(def, "lowerTranslation", 0.0f);
                jd.upperTranslation = Number(def, "upperTranslation", 0.0f);
                jd.enableMotor = Flag(def, "enableMotor", false);
                jd.motorSpeed = Number(def, "motorSpeed", 0.0f);
                jd.maxMotorForce = Number(def, "maxMotorForce", 0.0f);
                return make(jd);
            }
            ktWheelJointDef jd;
            jd.Initialize(a, b, anchor, axis);
            jd.enableMotor = Flag(def, "enableMotor", false);
            jd.motorSpeed = Number(def, "motorSpeed", 0.0f);
            jd.maxMotorTorque = Number(def, "maxMotorTorque", 0.0f);
            jd.frequencyHz = Number(def, "frequencyHz", 2.0f);
            jd.dampingRatio = Number(def, "dampingRatio", 0.7f);
            return make(jd);
        }
        if (kind == "distance")
        {
            ktDistanceJointDef jd;
            // With no anchors given, the joint connects the positions of the two bodies.
            jd.Initialize(a, b, Vec(def, "anchorA", a->GetPosition()),
                          Vec(def, "anchorB", b->GetPosition()));
            jd.frequencyHz = Number(def, "frequencyHz", 0.0f);
            jd.dampingRatio = Number(def, "dampingRatio", 0.0f);
            return make(jd);
        }
        if (kind == "rope")
        {
            ktRopeJointDef jd;
            // There is no Initialize call here, so the anchors are taken in each body's own
            // coordinates and default to the body origins.
            jd.bodyA = a;
            jd.bodyB = b;
            jd.localAnchorA = Vec(def, "localAnchorA", zero);
            jd.localAnchorB = Vec(def, "localAnchorB", zero);
            jd.maxLength = Number(def, "maxLength", 1.0f);
            return make(jd);
        }
        if (kind == "weld" || kind == "friction")
        {
            const ktVec2 anchor = Vec(def, "anchor", b->GetPosition());
            if (kind == "weld")
            {
                ktWeldJointDef jd;
                jd.Initialize(a, b, anchor);
                jd.frequencyHz = Number(def, "frequencyHz", 0.0f);
                jd.dampingRatio = Number(def, "dampingRatio", 0.0f);
                return make(jd);
            }
            ktFrictionJointDef jd;
            jd.Initialize(a, b, anchor);
            jd.maxForce = Number(def, "maxForce", 0.0f);
            jd.maxTorque = Number(def, "maxTorque", 0.0f);
            return make(jd);
        }
        if (kind == "mouse")
        {
            ktMouseJointDef jd;
            jd.bodyA = a;
            jd.bodyB = b;
            jd.target = Vec(def, "target", b->GetPosition());
            // The default limit grows with the mass, so light and heavy bodies can be pulled with
            // the same acceleration: a mass of 2 allows a force of 2000.
            jd.maxForce = Number(def, "maxForce", 1000.0f * b->GetMass());
            jd.frequencyHz = Number(def, "frequencyHz", 5.0f);
            jd.dampingRatio = Number(def, "dampingRatio", 0.7f);
            return make(jd);
        }
        if (kind == "pulley")
        {
            ktPulleyJointDef jd;
            const float ratio = Number(def, "ratio", 1.0f);
            // Checked before Initialize sees it; zero, negative and NaN ratios all fail this
            // comparison.
            if (!(ratio > kt_epsilon))
            {
                return -1;
            }
            // Both ground points default to the world origin, while the anchors default to the
            // bodies' positions.
            jd.Initialize(a, b, Vec(def, "groundA", zero), Vec(def, "groundB", zero),
                          Vec(def, "anchorA", a->GetPosition()),
                          Vec(def, "anchorB", b->GetPosition()), ratio);
            return make(jd);
        }
        // No kind matched, so nothing was created.
        return -1;
    }

    /// A gear between two revolute or prismatic joints; -1 when refused.
    int CreateGear(int joint1, int joint2, float ratio)
    {
        ktJoint* j1 = Get<ktJoint>(joint1);
        ktJoint* j2 = Get<ktJoint>(joint2);
        if (j1 == nullptr || j2 == nullptr || m_world.IsLocked() || !Finite(ratio))
        {
            return -1;
        }
        // Both joints must have an angle or a translation for the gear to couple, so the other
        // kinds are turned away before the definition is filled.
        for (ktJoint* j : {j1, j2})
        {
            if (j->GetType() != e_revoluteJoint && j->GetType() != e_prismaticJoint)
            {
                return -1;
            }
        }
        ktGearJointDef jd;
        jd.joint1 = j1;
        jd.joint2 = j2;
        // The gear connects the B bodies of the two joints, so the bodies passed as idB to
        // CreateJoint are the ones it couples.
        jd.bodyA = j1->GetBodyB();
        jd.bodyB = j2->GetBodyB();
        jd.ratio = ratio;
        return Add(m_world.CreateJoint(&jd));
    }

    bool DestroyJoint(int id)
    {
        ktJoint* j = Get<ktJoint>(id);
        if (j == nullptr || m_world.IsLocked())
        {
            return false;
        }
        m_world.DestroyJoint(j);
        Forget(j);
        return true;
    }

    /// Anchor A x, y, anchor B x, y, and the kind's coordinate (angle or translation) and speed
    /// where it has one; NaN-filled for a dead id.
    val JointState(int id)
    {
        // NaN everywhere is the answer for a dead id; for a live joint of a kind without a
        // coordinate, only the last two entries stay NaN.
        float s[6] = {NAN, NAN, NAN, NAN, NAN, NAN};
        if (ktJoint* j = Get<ktJoint>(id))
        {
            s[0] = j->GetAnchorA().x;
            s[1] = j->GetAnchorA().y;
            s[2] = j->GetAnchorB().x;
            s[3] = j->GetAnchorB().y;
            // The type tag decides which cast is correct, so each case must cast to the class its
            // tag names.
            switch (j->GetType())
            {
            case e_revoluteJoint:
                s[4] = static_cast<ktRevoluteJoint*>(j)->GetJointAngle();
                s[5] = static_cast<ktRevoluteJoint*>(j)->GetJointSpeed();
                break;
            case e_prismaticJoint:
                s[4] = static_cast<ktPrismaticJoint*>(j)->GetJointTranslation();
                s[5] = static_cast<ktPrismaticJoint*>(j)->GetJointSpeed();
                break;
            case e_wheelJoint:
                s[4] = static_cast<ktWheelJoint*>(j)->GetJointTranslation();
                s[5] = static_cast<ktWheelJoint*>(j)->GetJointSpeed();
                break;
            default:
                break;
            }
        }
        return val::global("Float32Array").new_(emscripten::typed_memory_view(6, s));
    }

    bool SetMouseTarget(int id, float x, float y)
    {
        ktJoint* j = Get<ktJoint>(id);
        // The type test has to come before the cast below, because SetTarget exists only on mouse
        // joints.
        if (j == nullptr || j->GetType() != e_mouseJoint || !Finite(x) || !Finite(y))
        {
            return false;
        }
        static_cast<ktMouseJoint*>(j)->SetTarget(ktVec2(x, y));
        return true;
    }

    bool SetMotorSpeed(int id, float speed)
    {
        ktJoint* j = Get<ktJoint>(id);
        if (j == nullptr || !Finite(speed))
        {
            return false;
        }
        switch (j->GetType())
        {
        case e_revoluteJoint:
            static_cast<ktRevoluteJoint*>(j)->SetMotorSpeed(speed);
            return true;
        case e_prismaticJoint:
            static_cast<ktPrismaticJoint*>(j)->SetMotorSpeed(speed);
            return true;
        case e_wheelJoint:
            static_cast<ktWheelJoint*>(j)->SetMotorSpeed(speed);
            return true;
        // Joints of the other kinds have no motor; they are refused and left as they were.
        default:
            return false;
        }
    }

    // -------------------------------------------------------------------- stepping and listeners

    /// False when refused (inside a callback, or a bad time step).
    bool Step(float dt, int velocityIterations, int positionIterations)
    {
        // The lock test stops a listener from starting a step inside a step. A time step of 0 and
        // iteration counts of 0 are accepted.
        if (m_world.IsLocked() || !Finite(dt) || dt < 0.0f || velocityIterations < 0 ||
            positionIterations < 0)
        {
            return false;
        }
        // Contacts lent out before this step expire now, as the step may destroy them. Starting
        // from epoch 5 with three reported callbacks, these receive 6, 7 and 8, and the step ends
        // at 10, so no number given out during it is still current.
        ++m_epoch;
        m_world.Step(dt, velocityIterations, positionIterations);
        ++m_epoch;
        return true;
    }

    /// The JavaScript object whose methods the engine's callbacks call; which methods it has is
    /// read once here, so that a callback it lacks costs nothing in the step.
    void SetListener(const val& listener)
    {
        m_listener = listener;
        for (int i = 0; i < k_callbackCount; ++i)
        {
            // The null test comes first because reading a property of null would throw. Passing
            // null therefore turns every callback off. Methods added to the object later are not
            // seen until SetListener is called again.
            m_has[i] = !listener.isNull() && !listener[k_callbacks[i]].isUndefined();
        }
    }

    void SetSettings(bool sleep, bool warm, bool continuous, bool subStep)
    {
        m_world.SetAllowSleeping(sleep);
        m_world.SetWarmStarting(warm);
        m_world.SetContinuousPhysics(continuous);
        m_world.SetSubStepping(subStep);
    }

    void SetGravity(float x, float y)
    {
        // A non-finite component leaves the old gravity in place.
        if (Finite(x) && Finite(y))
        {
            m_world.SetGravity(ktVec2(x, y));
        }
    }

    int BodyCount() const { return m_world.GetBodyCount(); }
    int JointCount() const { return m_world.GetJointCount(); }
    int ContactCount() const { return m_world.GetContactCount(); }
    bool Locked() const { return m_world.IsLocked(); }

    // Contacts reach JavaScript as (pointer, epoch) pairs, valid while the epoch is current.

    /// Fixture A id, fixture B id, touching, enabled, point count, normal x, y; -1s for a stale
    /// contact.
    val ContactState(uintptr_t contact, int epoch)
    {
        float s[7] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0.0f};
        // The epoch is compared before the pointer is used at all; with an old epoch the contact
        // may already have been freed.
        if (epoch == m_epoch)
        {
            ktContact* c = reinterpret_cast<ktContact*>(contact);
            ktWorldManifold wm;
            c->GetWorldManifold(&wm);
            s[0] = static_cast<float>(IdOf(c->GetFixtureA()));
            s[1] = static_cast<float>(IdOf(c->GetFixtureB()));
            s[2] = c->IsTouching() ? 1.0f : 0.0f;
            s[3] = c->IsEnabled() ? 1.0f : 0.0f;
            s[4] = static_cast<float>(c->GetManifold()->pointCount);
            // Without contact points there is no meaningful normal, so zeros are reported in its
            // place.
            s[5] = s[4] > 0.0f ? wm.normal.x : 0.0f;
            s[6] = s[4] > 0.0f ? wm.normal.y : 0.0f;
        }
        return val::global("Float32Array").new_(emscripten::typed_memory_view(7, s));
    }

    // In practice this works inside the callback that received the contact: once that callback
    // returns, Report or PostSolve has advanced the epoch and the call gives false.
    bool SetContactEnabled(uintptr_t contact, int epoch, bool flag)
    {
        if (epoch != m_epoch)
        {
            return false;
        }
        reinterpret_cast<ktContact*>(contact)->SetEnabled(flag);
        return true;
    }

    void BeginContact(ktContact* contact) override { Report(e_begin, contact); }
    void EndContact(ktContact* contact) override { Report(e_end, contact); }
    void PreSolve(ktContact* contact, const ktManifold*) override { Report(e_pre, contact); }
    // Kept apart from Report because it also passes the normal impulses. JavaScript always gets
    // two numbers, the second being 0 when the contact has a single point.
    void PostSolve(ktContact* contact, const ktContactImpulse* impulse) override
    {
        if (m_has[e_post])
        {
            m_listener.call<void>(k_callbacks[e_post], reinterpret_cast<uintptr_t>(contact),
                                  m_epoch, impulse->normalImpulses[0],
                                  impulse->count > 1 ? impulse->normalImpulses[1] : 0.0f);
            ++m_epoch;
        }
    }

    void SayGoodbye(ktJoint* joint) override
    {
        // The id is looked up and reported before Forget; in the other order IdOf would find
        // nothing and JavaScript would be told -1.
        Tell(e_joint, IdOf(joint));
        Forget(joint);
    }
    void SayGoodbye(ktFixture* fixture) override
    {
        Tell(e_fixture, IdOf(fixture));
        Forget(fixture);
    }

    // ------------------------------------------------------------------------------------ queries

    /// Fixture ids whose fat boxes overlap the box.
    val QueryAABB(float lx, float ly, float ux, float uy)
    {
        struct Collect : ktQueryCallback
        {
            JsWorld* self;
            std::vector<int> ids;
            bool ReportFixture(ktFixture* f) override
            {
                // Only the id is kept, so no engine pointer leaves the query.
                ids.push_back(self->IdOf(f));
                // True asks for the next overlap, so the query runs to its end.
                return true;
            }
        } collect;
        collect.self = this;
        ktAABB box;
        box.lowerBound.Set(lx, ly);
        box.upperBound.Set(ux, uy);
        // An inverted box, or one with a NaN bound, fails this test and gives an empty array.
        if (lx <= ux && ly <= uy)
        {
            m_world.QueryAABB(&collect, box);
        }
        return val::global("Int32Array")
            .new_(emscripten::typed_memory_view(collect.ids.size(), collect.ids.data()));
    }

    /// The closest hit of the segment: [fixture id, point x, y, normal x, y, fraction], or an
    /// empty array.
    val RayCastClosest(float x1, float y1, float x2, float y2)
    {
        struct Closest : ktRayCastCallback
        {
            JsWorld* self;
            float hit[6] = {};
            bool found = false;
            float ReportFixture(ktFixture* f, const ktVec2& p, const ktVec2& n, float t) override
            {
                const float h[6] = {static_cast<float>(self->IdOf(f)), p.x, p.y, n.x, n.y, t};
                std::copy(h, h + 6, hit);
                found = true;
                // Returning the fraction shortens the ray to this hit, so a later report can only
                // be nearer, and the last one stored is the closest. With hits at 0.8, 0.3 and 0.5
                // met in that order, 0.3 replaces 0.8 and 0.5 is no longer reported. Returning 1
                // here would leave whichever came last.
                return t;
            }
        } closest;
        closest.self = this;
        if (Finite(x1) && Finite(y1) && Finite(x2) && Finite(y2))
        {
            m_world.RayCast(&closest, ktVec2(x1, y1), ktVec2(x2, y2));
        }
        // With no hit the view has length 0, which makes the empty array.
        return val::global("Float32Array")
            .new_(emscripten::typed_memory_view(closest.found ? 6 : 0, closest.hit));
    }

    // ------------------------------------------------------------------------------ batch access

    /// x, y, angle of every body in creation order, as one Float32Array of 3 n values.
    val Poses()
    {
        // The buffer is a member so that reading poses every frame does not allocate in the module
        // each time. Row i starts at 3 * i, so the third body fills entries 6, 7 and 8.
        m_scratch.resize(3 * m_bodies.size());
        for (size_t i = 0; i < m_bodies.size(); ++i)
        {
            const ktBody* b = m_bodies[i];
            m_scratch[3 * i] = b->GetPosition().x;
            m_scratch[3 * i + 1] = b->GetPosition().y;
            m_scratch[3 * i + 2] = b->GetAngle();
        }
        return val::global("Float32Array")
            .new_(emscripten::typed_memory_view(m_scratch.size(), m_scratch.data()));
    }

    /// vx, vy, angular velocity of every body in creation order.
    val Velocities()
    {
        // Shares the buffer with Poses, which is possible because each call returns a copy.
        m_scratch.resize(3 * m_bodies.size());
        for (size_t i = 0; i < m_bodies.size(); ++i)
        {
            const ktBody* b = m_bodies[i];
            m_scratch[3 * i] = b->GetLinearVelocity().x;
            m_scratch[3 * i + 1] = b->GetLinearVelocity().y;
            m_scratch[3 * i + 2] = b->GetAngularVelocity();
        }
        return val::global("Float32Array")
            .new_(emscripten::typed_memory_view(m_scratch.size(), m_scratch.data()));
    }

    /// Writes x, y, angle of every body from an array of 3 n values; false on a size mismatch, a
    /// non-finite value (nothing is written then) or inside a step.
    bool SetPoses(const val& values)
    {
        // Copies the whole array across in one go, so the checks and the writes below see the same
        // values.
        const std::vector<float> v = emscripten::convertJSArrayToNumberVector<float>(values);
        // Four bodies need exactly 12 values. The rows must follow the current BodyIds order,
        // which this test cannot tell.
        if (v.size() != 3 * m_bodies.size() || m_world.IsLocked())
        {
            return false;
        }
        // A separate pass over all values before the first SetTransform, so that a bad last row
        // cannot leave the earlier bodies moved.
        for (float x : v)
        {
            if (!Finite(x))
            {
                return false;
            }
        }
        for (size_t i = 0; i < m_bodies.size(); ++i)
        {
            m_bodies[i]->SetTransform(ktVec2(v[3 * i], v[3 * i + 1]), v[3 * i + 2]);
        }
        return true;
    }

    /// The body ids in creation order (the rows of the batch arrays).
    val BodyIds()
    {
        std::vector<int> ids;
        ids.reserve(m_bodies.size());
        for (ktBody* b : m_bodies)
        {
            ids.push_back(IdOf(b));
        }
        return val::global("Int32Array")
            .new_(emscripten::typed_memory_view(ids.size(), ids.data()));
    }

private:
    // Null stands for an id that was never given out or has been forgotten; the callers turn it
    // into their own failure value.
    template <class T> T* Get(int id)
    {
        auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Bodies, fixtures and joints draw from one counter, so a number names at most one object of
    // any kind. The two maps mirror each other and must change together: m_objects serves calls
    // from JavaScript, m_ids serves pointers coming from the engine.
    int Add(void* object)
    {
        const int id = m_nextId++;
        m_objects[id] = object;
        m_ids[object] = id;
        return id;
    }

    // Must run for every destroyed object. The engine may place a new object at the freed address,
    // and an entry left behind would make the old id answer for it.
    void Forget(void* object)
    {
        auto it = m_ids.find(object);
        if (it != m_ids.end())
        {
            // The id is read from the m_ids entry, so that entry has to be erased second.
            m_objects.erase(it->second);
            m_ids.erase(it);
        }
    }

    int IdOf(const void* object) const
    {
        auto it = m_ids.find(object);
        return it == m_ids.end() ? -1 : it->second;
    }

    static bool Apart(const ktVec2& a, const ktVec2& b)
    {
        // Compares squares, which saves a square root. Points exactly kt_linearSlop apart still
        // count as too close.
        return ktDistanceSquared(a, b) > kt_linearSlop * kt_linearSlop;
    }

    // Twice the area of some triangle of the points exceeds the welding tolerance.
    static bool SpansArea(const std::vector<ktVec2>& p)
    {
        // Tries each triple once and stops at the first that is wide enough. The points (0, 0),
        // (1, 0) and (2, 0) give a cross product of 0, so a straight row fails; with (0, 1) added,
        // one triple gives 1. The cubic cost stays small because CreateFixture limits the point
        // count first.
        for (size_t i = 0; i < p.size(); ++i)
        {
            for (size_t j = i + 1; j < p.size(); ++j)
            {
                for (size_t k = j + 1; k < p.size(); ++k)
                {
                    if (std::fabs(ktCross(p[j] - p[i], p[k] - p[i])) >
                        2.0f * kt_linearSlop * kt_linearSlop)
                    {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    void Report(int callback, ktContact* contact)
    {
        if (m_has[callback])
        {
            m_listener.call<void>(k_callbacks[callback], reinterpret_cast<uintptr_t>(contact),
                                  m_epoch);
            // Advanced as soon as the callback returns, so a contact that JavaScript keeps is
            // already stale: one received with epoch 8 is refused from 9 on. With no such method
            // nothing was lent out, and the epoch stays.
            ++m_epoch;
        }
    }

    // Passes only an id, so there is no pointer to expire and the epoch is left alone.
    void Tell(int callback, int id)
    {
        if (m_has[callback])
        {
            m_listener.call<void>(k_callbacks[callback], id);
        }
    }

    // These values index both k_callbacks and m_has, so the order here must match the order of the
    // names below. k_callbackCount has to stay last to be the size of both arrays.
    enum
    {
        e_begin,
        e_end,
        e_pre,
        e_post,
        e_joint,
        e_fixture,
        k_callbackCount
    };
    static constexpr const char* k_callbacks[k_callbackCount] = {
        "beginContact", "endContact",     "preSolve",
        "postSolve",    "jointDestroyed", "fixtureDestroyed"};

    ktWorld m_world;
    val m_listener;
    // Filled by SetListener; all false until then, so no callback reaches the initial null
    // listener.
    bool m_has[k_callbackCount] = {};
    std::unordered_map<int, void*> m_objects;
    std::unordered_map<const void*, int> m_ids;
    // Pointers owned by the world, in creation order. DestroyBody must remove its entry, because
    // the batch calls follow every pointer here without a check.
    std::vector<ktBody*> m_bodies;
    std::vector<float> m_scratch;
    // Starts at 1, so a valid id is never 0 or the -1 that reports failure.
    int m_nextId = 1;
    int m_epoch = 1;
};
} // namespace

// --------------------------------------------------------------------------------------- bindings

EMSCRIPTEN_BINDINGS(kinetra)
{
    using emscripten::class_;
    // The quoted names are what JavaScript calls, so renaming one breaks its callers there even
    // though the C++ still compiles. A new public method stays out of reach until it is listed
    // here.
    class_<JsWorld>("CoreWorld")
        .constructor<float, float>()
        .function("createBody", &JsWorld::CreateBody)
        .function("destroyBody", &JsWorld::DestroyBody)
        .function("alive", &JsWorld::Alive)
        .function("bodyState", &JsWorld::BodyState)
        .function("setTransform", &JsWorld::SetTransform)
        .function("setVelocity", &JsWorld::SetVelocity)
        .function("applyForce", &JsWorld::ApplyForce)
        .function("setAwake", &JsWorld::SetAwake)
        .function("createFixture", &JsWorld::CreateFixture)
        .function("fixtureBody", &JsWorld::FixtureBody)
        .function("destroyFixture", &JsWorld::DestroyFixture)
        .function("setFixtureMaterial", &JsWorld::SetFixtureMaterial)
        .function("createJoint", &JsWorld::CreateJoint)
        .function("createGear", &JsWorld::CreateGear)
        .function("destroyJoint", &JsWorld::DestroyJoint)
        .function("jointState", &JsWorld::JointState)
        .function("setMouseTarget", &JsWorld::SetMouseTarget)
        .function("setMotorSpeed", &JsWorld::SetMotorSpeed)
        .function("step", &JsWorld::Step)
        .function("setListener", &JsWorld::SetListener)
        .function("setSettings", &JsWorld::SetSettings)
        .function("setGravity", &JsWorld::SetGravity)
        .function("bodyCount", &JsWorld::BodyCount)
        .function("jointCount", &JsWorld::JointCount)
        .function("contactCount", &JsWorld::ContactCount)
        .function("locked", &JsWorld::Locked)
        .function("contactState", &JsWorld::ContactState)
        .function("setContactEnabled", &JsWorld::SetContactEnabled)
        .function("queryAABB", &JsWorld::QueryAABB)
        .function("rayCastClosest", &JsWorld::RayCastClosest)
        .function("poses", &JsWorld::Poses)
        .function("velocities", &JsWorld::Velocities)
        .function("setPoses", &JsWorld::SetPoses)
        .function("bodyIds", &JsWorld::BodyIds);
}
