// Sections: factory - construction and queries - solver helpers - dump helpers.
#include "ktJoint.h"

#include "../dynamics/ktBody.h"
#include "../foundation/ktBlockAllocator.h"
#include "ktDistanceJoint.h"
#include "ktFrictionJoint.h"
#include "ktGearJoint.h"
#include "ktMouseJoint.h"
#include "ktPrismaticJoint.h"
#include "ktPulleyJoint.h"
#include "ktRevoluteJoint.h"
#include "ktRopeJoint.h"
#include "ktWeldJoint.h"
#include "ktWheelJoint.h"

#include <new>

// --------------------------------------------------------------------------------------- factory

namespace
{

// Builds one concrete joint in place. The cast to Def is unchecked, so def->type must name the
// class that def really is; Create picks both template arguments from that field.
template <typename Joint, typename Def>
ktJoint* ktConstructJoint(const ktJointDef* def, ktBlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(Joint));
    return new (mem) Joint(static_cast<const Def*>(def));
}

// Block size of each kind's class, indexed by ktJointType; 0 for an unknown kind.
int ktJointSize(ktJointType type)
{
    // Must mirror Create and report the same sizeof that ktConstructJoint allocated. A kind left
    // out here would yield 0, and Destroy would then run its destructor without returning the
    // block.
    switch (type)
    {
    case e_revoluteJoint:
        return sizeof(ktRevoluteJoint);
    case e_prismaticJoint:
        return sizeof(ktPrismaticJoint);
    case e_distanceJoint:
        return sizeof(ktDistanceJoint);
    case e_pulleyJoint:
        return sizeof(ktPulleyJoint);
    case e_mouseJoint:
        return sizeof(ktMouseJoint);
    case e_gearJoint:
        return sizeof(ktGearJoint);
    case e_wheelJoint:
        return sizeof(ktWheelJoint);
    case e_weldJoint:
        return sizeof(ktWeldJoint);
    case e_frictionJoint:
        return sizeof(ktFrictionJoint);
    case e_ropeJoint:
        return sizeof(ktRopeJoint);
    default:
        return 0;
    }
}

} // namespace

ktJoint* ktJoint::Create(const ktJointDef* def, ktBlockAllocator* allocator)
{
    switch (def->type)
    {
    case e_revoluteJoint:
        return ktConstructJoint<ktRevoluteJoint, ktRevoluteJointDef>(def, allocator);
    case e_prismaticJoint:
        return ktConstructJoint<ktPrismaticJoint, ktPrismaticJointDef>(def, allocator);
    case e_distanceJoint:
        return ktConstructJoint<ktDistanceJoint, ktDistanceJointDef>(def, allocator);
    case e_pulleyJoint:
        return ktConstructJoint<ktPulleyJoint, ktPulleyJointDef>(def, allocator);
    case e_mouseJoint:
        return ktConstructJoint<ktMouseJoint, ktMouseJointDef>(def, allocator);
    case e_gearJoint:
        return ktConstructJoint<ktGearJoint, ktGearJointDef>(def, allocator);
    case e_wheelJoint:
        return ktConstructJoint<ktWheelJoint, ktWheelJointDef>(def, allocator);
    case e_weldJoint:
        return ktConstructJoint<ktWeldJoint, ktWeldJointDef>(def, allocator);
    case e_frictionJoint:
        return ktConstructJoint<ktFrictionJoint, ktFrictionJointDef>(def, allocator);
    case e_ropeJoint:
        return ktConstructJoint<ktRopeJoint, ktRopeJointDef>(def, allocator);
    default:
        return nullptr;
    }
}

void ktJoint::Destroy(ktJoint* joint, ktBlockAllocator* allocator)
{
    // The kind is read before the destructor runs, because m_type must not be touched once the
    // object's lifetime has ended.
    int size = ktJointSize(joint->m_type);
    // The object was built by placement new, so its virtual destructor is called explicitly and
    // the memory is returned separately.
    joint->~ktJoint();
    // An unknown kind was never allocated by Create, so there is nothing to return.
    if (size > 0)
    {
        allocator->Free(joint, size);
    }
}

// ------------------------------------------------------------------- construction and queries

ktJoint::ktJoint(const ktJointDef* def)
{
    m_type = def->type;
    // List pointers and both edges start null: construction alone attaches the joint to neither
    // the world's list nor its bodies' lists.
    m_prev = nullptr;
    m_next = nullptr;
    // A gear's definition may leave both bodies null here, since the gear takes them from its
    // coupled joints.
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;

    m_edgeA.joint = nullptr;
    m_edgeA.other = nullptr;
    m_edgeA.prev = nullptr;
    m_edgeA.next = nullptr;

    m_edgeB.joint = nullptr;
    m_edgeB.other = nullptr;
    m_edgeB.prev = nullptr;
    m_edgeB.next = nullptr;
}

// Dereferences both bodies, so neither may be null; B is asked only when A is active.
bool ktJoint::IsActive() const
{
    return m_bodyA->IsActive() && m_bodyB->IsActive();
}

// Fallback for kinds without an override. The text is itself a C++ comment line, so it adds no
// statement to the dumped code.
void ktJoint::Dump()
{
    ktLog("// Dump is not supported for this joint type.\n");
}

// ---------------------------------------------------------------------------- solver helpers

void ktJoint::WakeBodies()
{
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
}

// ------------------------------------------------------------------------------ dump helpers

void ktJoint::DumpBegin(const char* defType) const
{
    // Declares the variable jd that the member lines and the closing line refer to, so this has to
    // be written before them.
    ktLog("  %s jd;\n", defType);
    // Bodies are named by number, so m_islandIndex must hold each body's place in the dumped
    // bodies array when this runs.
    ktLog("  jd.bodyA = bodies[%d];\n", m_bodyA->m_islandIndex);
    ktLog("  jd.bodyB = bodies[%d];\n", m_bodyB->m_islandIndex);
    ktLog("  jd.collideConnected = bool(%d);\n", m_collideConnected ? 1 : 0);
}

void ktJoint::DumpEnd() const
{
    // Here m_index serves as the slot in the dumped joints array, so it must be set for the dump
    // beforehand.
    ktLog("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}

void ktJoint::DumpVec2(const char* field, const ktVec2& v)
{
    ktLog("  jd.%s.Set(%.15lef, %.15lef);\n", field, double(v.x), double(v.y));
}

void ktJoint::DumpFloat(const char* field, float value)
{
    // The final f is literal text, not part of the conversion: 0.5 is written as
    // 5.000000000000000e-01f, a float literal with enough digits to read back the same value.
    ktLog("  jd.%s = %.15lef;\n", field, double(value));
}

void ktJoint::DumpBool(const char* field, bool value)
{
    ktLog("  jd.%s = bool(%d);\n", field, value ? 1 : 0);
}
