// The fields of every engine object that a snapshot carries, described once for writing and
// reading: each function below takes a ktSnapshotWriter or a ktSnapshotReader and walks the
// object's fields in one order, so that the two directions cannot drift apart.
//
// Sections: values - world and broad-phase - bodies, fixtures and shapes - contacts - joints.
//
// What is carried is what a step reads before it writes: poses, sweeps, velocities, forces,
// sleep timers, mass data, materials, filters, the contact caches with their warm-starting
// impulses and continuous-pass state, the joints' parameters, accumulated impulses and limit
// states, and the broad-phase tree and move buffer as they are (so that proxy ids and the order
// of new pairs come out the same). What each step recomputes before reading it (the solvers'
// per-step masses, lever arms and indices) is left out. The direction vectors that the reaction
// getters read are carried too, so that a restored joint reports the same reaction.
#ifndef KT_SNAPSHOT_FIELDS_H
#define KT_SNAPSHOT_FIELDS_H

#include "../collision/ktBroadPhase.h"
#include "../collision/ktDynamicTree.h"
#include "../collision/shapes/ktChainShape.h"
#include "../collision/shapes/ktCircleShape.h"
#include "../collision/shapes/ktEdgeShape.h"
#include "../collision/shapes/ktPolygonShape.h"
#include "../dynamics/contacts/ktContact.h"
#include "../dynamics/ktBody.h"
#include "../dynamics/ktFixture.h"
#include "../dynamics/ktWorld.h"
#include "../joints/ktDistanceJoint.h"
#include "../joints/ktFrictionJoint.h"
#include "../joints/ktGearJoint.h"
#include "../joints/ktMouseJoint.h"
#include "../joints/ktPrismaticJoint.h"
#include "../joints/ktPulleyJoint.h"
#include "../joints/ktRevoluteJoint.h"
#include "../joints/ktRopeJoint.h"
#include "../joints/ktWeldJoint.h"
#include "../joints/ktWheelJoint.h"

#include <cstring>

/// Field descriptions and the access to the world's, broad-phase's and tree's private state that
/// restoring needs. IO is ktSnapshotWriter or ktSnapshotReader.
struct ktSnapshotFields
{
    // ------------------------------------------------------------------------------ values

    template <class IO, class T> static void F(IO& io, T& v) { io.Field(v); }
    template <class IO> static void F(IO& io, ktVec2& v)
    {
        io.Field(v.x);
        io.Field(v.y);
    }
    template <class IO> static void F(IO& io, ktVec3& v)
    {
        io.Field(v.x);
        io.Field(v.y);
        io.Field(v.z);
    }
    template <class IO> static void F(IO& io, ktTransform& xf)
    {
        F(io, xf.p);
        io.Field(xf.q.s);
        io.Field(xf.q.c);
    }
    template <class IO> static void F(IO& io, ktAABB& box)
    {
        F(io, box.lowerBound);
        F(io, box.upperBound);
    }
    template <class IO> static void F(IO& io, ktSweep& sweep)
    {
        F(io, sweep.localCenter);
        F(io, sweep.c0);
        F(io, sweep.c);
        io.Field(sweep.a0);
        io.Field(sweep.a);
        io.Field(sweep.alpha0);
    }

    // --------------------------------------------------------------- world and broad-phase

    /// The world flags a snapshot may carry; a locked world is never saved.
    static constexpr uint32_t k_worldFlags = ktWorld::e_newFixture | ktWorld::e_clearForces;

    template <class IO> static void World(IO& io, ktWorld& w)
    {
        io.Bits(w.m_flags, k_worldFlags);
        F(io, w.m_gravity);
        io.Field(w.m_allowSleep);
        io.Field(w.m_inv_dt0);
        io.Field(w.m_warmStarting);
        io.Field(w.m_continuousPhysics);
        io.Field(w.m_subStepping);
        io.Field(w.m_stepComplete);
        io.Enum(w.m_constraintOrder, 2);
    }

    static ktBlockAllocator* Allocator(ktWorld& w) { return &w.m_blockAllocator; }
    static ktContactManager& Contacts(ktWorld& w) { return w.m_contactManager; }
    static ktBroadPhase& BroadPhase(ktWorld& w) { return w.m_contactManager.m_broadPhase; }
    static ktDynamicTree& Tree(ktWorld& w) { return w.m_contactManager.m_broadPhase.m_tree; }
    static int& WorldFlags(ktWorld& w) { return w.m_flags; }
    /// The continuous pass's reset bookkeeping, which lives only within one step.
    static void ClearStepState(ktWorld& w)
    {
        w.m_toiStateReset = false;
        w.m_toiResetHead = nullptr;
    }

    /// A live tree node (height >= 0): its box, links and height; a free node (height -1): its
    /// free-list link only. The leaves' user data is not carried: it is the address of the proxy
    /// record that names the leaf, which restoring sets.
    template <class IO> static void TreeNode(IO& io, ktTreeNode& n)
    {
        io.Field(n.height);
        if (n.height >= 0)
        {
            F(io, n.aabb);
            io.Field(n.parent);
            io.Field(n.child1);
            io.Field(n.child2);
        }
        else
        {
            io.Field(n.next);
        }
    }

    /// Replaces the tree's pool by one of `capacity` uninitialised nodes, every one of which the
    /// caller writes, free-list links included.
    static void ResizeTree(ktDynamicTree& tree, int capacity)
    {
        if (capacity != tree.m_nodeCapacity)
        {
            ktFree(tree.m_nodes);
            tree.m_nodes =
                static_cast<ktTreeNode*>(ktAlloc(capacity * static_cast<int>(sizeof(ktTreeNode))));
            tree.m_nodeCapacity = capacity;
        }
        tree.m_nodeHighWater = capacity;
    }
    /// Node i of the pool as a snapshot holds it: the free list's unwritten tail (see
    /// ktDynamicTree::m_nodeHighWater) as free nodes linked in index order.
    static ktTreeNode TreeNodeAt(const ktDynamicTree& tree, int i)
    {
        if (i < tree.m_nodeHighWater)
        {
            return tree.m_nodes[i];
        }
        ktTreeNode free;
        memset(&free, 0, sizeof free);
        free.height = -1;
        free.next = tree.NextFree(i);
        return free;
    }
    static int& TreeRoot(ktDynamicTree& tree) { return tree.m_root; }
    static int& TreeNodeCount(ktDynamicTree& tree) { return tree.m_nodeCount; }
    static int& TreeCapacity(ktDynamicTree& tree) { return tree.m_nodeCapacity; }
    static int& TreeFreeList(ktDynamicTree& tree) { return tree.m_freeList; }
    static ktTreeNode* TreeNodes(ktDynamicTree& tree) { return tree.m_nodes; }

    static int& ProxyCount(ktBroadPhase& bp) { return bp.m_proxyCount; }
    static int& MoveCount(ktBroadPhase& bp) { return bp.m_moveCount; }
    static int* MoveBuffer(ktBroadPhase& bp) { return bp.m_moveBuffer; }
    /// Makes room for `count` buffered moves; what the buffer held is dropped.
    static void ReserveMoves(ktBroadPhase& bp, int count)
    {
        if (count > bp.m_moveCapacity)
        {
            ktFree(bp.m_moveBuffer);
            bp.m_moveBuffer = static_cast<int*>(ktAlloc(count * static_cast<int>(sizeof(int))));
            bp.m_moveCapacity = count;
        }
    }

    // ---------------------------------------------------------- bodies, fixtures and shapes

    static constexpr uint32_t k_bodyFlags = ktBody::e_islandFlag | ktBody::e_awakeFlag |
                                            ktBody::e_autoSleepFlag | ktBody::e_bulletFlag |
                                            ktBody::e_fixedRotationFlag | ktBody::e_activeFlag;

    template <class IO> static void Body(IO& io, ktBody& b)
    {
        io.Enum(b.m_type, 3);
        io.Bits(b.m_flags, k_bodyFlags);
        F(io, b.m_xf);
        F(io, b.m_sweep);
        F(io, b.m_linearVelocity);
        io.Field(b.m_angularVelocity);
        F(io, b.m_force);
        io.Field(b.m_torque);
        io.Field(b.m_mass);
        io.Field(b.m_invMass);
        io.Field(b.m_I);
        io.Field(b.m_invI);
        io.Field(b.m_linearDamping);
        io.Field(b.m_angularDamping);
        io.Field(b.m_gravityScale);
        io.Field(b.m_sleepTime);
    }

    template <class IO> static void Fixture(IO& io, ktFixture& f)
    {
        io.Field(f.m_density);
        io.Field(f.m_friction);
        io.Field(f.m_restitution);
        io.Field(f.m_filter.categoryBits);
        io.Field(f.m_filter.maskBits);
        io.Field(f.m_filter.groupIndex);
        io.Field(f.m_isSensor);
    }

    /// The shape's geometry; its kind, and a polygon's or chain's vertex count, come before it.
    template <class IO> static void Shape(IO& io, ktShape& s)
    {
        io.Field(s.m_radius);
        switch (s.m_type)
        {
        case ktShape::e_circle:
            F(io, static_cast<ktCircleShape&>(s).m_p);
            break;
        case ktShape::e_edge:
        {
            ktEdgeShape& edge = static_cast<ktEdgeShape&>(s);
            F(io, edge.m_vertex0);
            F(io, edge.m_vertex1);
            F(io, edge.m_vertex2);
            F(io, edge.m_vertex3);
            io.Field(edge.m_hasVertex0);
            io.Field(edge.m_hasVertex3);
            break;
        }
        case ktShape::e_polygon:
        {
            ktPolygonShape& polygon = static_cast<ktPolygonShape&>(s);
            F(io, polygon.m_centroid);
            for (int i = 0; i < polygon.m_count; ++i)
            {
                F(io, polygon.m_vertices[i]);
                F(io, polygon.m_normals[i]);
            }
            break;
        }
        case ktShape::e_chain:
        {
            ktChainShape& chain = static_cast<ktChainShape&>(s);
            for (int i = 0; i < chain.m_count; ++i)
            {
                F(io, chain.m_vertices[i]);
            }
            F(io, chain.m_prevVertex);
            F(io, chain.m_nextVertex);
            io.Field(chain.m_hasPrevVertex);
            io.Field(chain.m_hasNextVertex);
            break;
        }
        default:
            break;
        }
    }

    // ---------------------------------------------------------------------------- contacts

    static constexpr uint32_t k_contactFlags = ktContact::e_islandFlag | ktContact::e_touchingFlag |
                                               ktContact::e_enabledFlag | ktContact::e_filterFlag |
                                               ktContact::e_toiFlag | ktContact::e_toiCandidateFlag;

    /// The contact's cache: flags, continuous-pass state, mixed or overridden material, and the
    /// manifold's live points with their warm-starting impulses.
    /// A contact that cannot tunnel has no continuous state: it stands in the file as the reset
    /// state, written from and read into `idle`, which the caller holds (the restorer checks that
    /// the file holds the reset state there, and the candidate flag against the contact's bodies,
    /// keeping the one they give, which its block was sized for).
    template <class IO> static void Contact(IO& io, ktContact& c, ktContactTOI& idle)
    {
        const bool candidate = (c.m_flags & ktContact::e_toiCandidateFlag) != 0;
        ktContactTOI& toi = candidate ? c.TOI() : idle;
        io.Bits(c.m_flags, k_contactFlags);
        io.Field(toi.count);
        io.Field(toi.toi);
        io.Field(c.m_friction);
        io.Field(c.m_restitution);
        io.Field(c.m_tangentSpeed);

        ktManifold& m = c.m_manifold;
        io.Range(m.pointCount, 0, kt_maxManifoldPoints);
        if (m.pointCount == 0)
        {
            // Nothing reads the rest of an empty manifold.
            return;
        }
        io.Enum(m.type, 3);
        F(io, m.localNormal);
        F(io, m.localPoint);
        for (int i = 0; i < m.pointCount; ++i)
        {
            ktManifoldPoint& p = m.points[i];
            F(io, p.localPoint);
            io.Field(p.normalImpulse);
            io.Field(p.tangentImpulse);
            io.Field(p.id.key);
        }
    }

    // ------------------------------------------------------------------------------ joints

    /// The kind's own fields. The kind, the bodies and a gear's joints are carried around it.
    template <class IO> static void Joint(IO& io, ktJoint& j)
    {
        switch (j.m_type)
        {
        case e_revoluteJoint:
            Revolute(io, static_cast<ktRevoluteJoint&>(j));
            break;
        case e_prismaticJoint:
            Prismatic(io, static_cast<ktPrismaticJoint&>(j));
            break;
        case e_distanceJoint:
            Distance(io, static_cast<ktDistanceJoint&>(j));
            break;
        case e_pulleyJoint:
            Pulley(io, static_cast<ktPulleyJoint&>(j));
            break;
        case e_mouseJoint:
            Mouse(io, static_cast<ktMouseJoint&>(j));
            break;
        case e_gearJoint:
            Gear(io, static_cast<ktGearJoint&>(j));
            break;
        case e_wheelJoint:
            Wheel(io, static_cast<ktWheelJoint&>(j));
            break;
        case e_weldJoint:
            Weld(io, static_cast<ktWeldJoint&>(j));
            break;
        case e_frictionJoint:
            Friction(io, static_cast<ktFrictionJoint&>(j));
            break;
        case e_ropeJoint:
            Rope(io, static_cast<ktRopeJoint&>(j));
            break;
        default:
            break;
        }
    }

    /// A gear's two joints and its bodies C and D, which its construction derives from them.
    static ktJoint* GearJoint1(ktJoint& j) { return static_cast<ktGearJoint&>(j).m_joint1; }
    static ktJoint* GearJoint2(ktJoint& j) { return static_cast<ktGearJoint&>(j).m_joint2; }

    template <class IO> static void Revolute(IO& io, ktRevoluteJoint& j)
    {
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        io.Field(j.m_referenceAngle);
        F(io, j.m_impulse);
        io.Field(j.m_motorImpulse);
        io.Field(j.m_enableMotor);
        io.Field(j.m_maxMotorTorque);
        io.Field(j.m_motorSpeed);
        io.Field(j.m_enableLimit);
        io.Field(j.m_lowerAngle);
        io.Field(j.m_upperAngle);
        io.Enum(j.m_limitState, 4);
    }

    template <class IO> static void Prismatic(IO& io, ktPrismaticJoint& j)
    {
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        F(io, j.m_localXAxisA);
        F(io, j.m_localYAxisA);
        io.Field(j.m_referenceAngle);
        F(io, j.m_impulse);
        io.Field(j.m_motorImpulse);
        io.Field(j.m_lowerTranslation);
        io.Field(j.m_upperTranslation);
        io.Field(j.m_maxMotorForce);
        io.Field(j.m_motorSpeed);
        io.Field(j.m_enableLimit);
        io.Field(j.m_enableMotor);
        io.Enum(j.m_limitState, 4);
        F(io, j.m_axis);
        F(io, j.m_perp);
    }

    template <class IO> static void Distance(IO& io, ktDistanceJoint& j)
    {
        io.Field(j.m_frequencyHz);
        io.Field(j.m_dampingRatio);
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        io.Field(j.m_impulse);
        io.Field(j.m_length);
        F(io, j.m_u);
    }

    template <class IO> static void Pulley(IO& io, ktPulleyJoint& j)
    {
        F(io, j.m_groundAnchorA);
        F(io, j.m_groundAnchorB);
        io.Field(j.m_lengthA);
        io.Field(j.m_lengthB);
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        io.Field(j.m_constant);
        io.Field(j.m_ratio);
        io.Field(j.m_impulse);
        F(io, j.m_uB);
    }

    template <class IO> static void Mouse(IO& io, ktMouseJoint& j)
    {
        F(io, j.m_localAnchorB);
        F(io, j.m_targetA);
        io.Field(j.m_frequencyHz);
        io.Field(j.m_dampingRatio);
        F(io, j.m_impulse);
        io.Field(j.m_maxForce);
    }

    template <class IO> static void Gear(IO& io, ktGearJoint& j)
    {
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        F(io, j.m_localAnchorC);
        F(io, j.m_localAnchorD);
        F(io, j.m_localAxisC);
        F(io, j.m_localAxisD);
        io.Field(j.m_referenceAngleA);
        io.Field(j.m_referenceAngleB);
        io.Field(j.m_constant);
        io.Field(j.m_ratio);
        io.Field(j.m_impulse);
        F(io, j.m_JvAC);
        F(io, j.m_JvBD);
        io.Field(j.m_JwA);
        io.Field(j.m_JwB);
        io.Field(j.m_JwC);
        io.Field(j.m_JwD);
    }

    template <class IO> static void Wheel(IO& io, ktWheelJoint& j)
    {
        io.Field(j.m_frequencyHz);
        io.Field(j.m_dampingRatio);
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        F(io, j.m_localXAxisA);
        F(io, j.m_localYAxisA);
        io.Field(j.m_impulse);
        io.Field(j.m_motorImpulse);
        io.Field(j.m_springImpulse);
        io.Field(j.m_maxMotorTorque);
        io.Field(j.m_motorSpeed);
        io.Field(j.m_enableMotor);
        F(io, j.m_ax);
        F(io, j.m_ay);
    }

    template <class IO> static void Weld(IO& io, ktWeldJoint& j)
    {
        io.Field(j.m_frequencyHz);
        io.Field(j.m_dampingRatio);
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        io.Field(j.m_referenceAngle);
        F(io, j.m_impulse);
    }

    template <class IO> static void Friction(IO& io, ktFrictionJoint& j)
    {
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        F(io, j.m_linearImpulse);
        io.Field(j.m_angularImpulse);
        io.Field(j.m_maxForce);
        io.Field(j.m_maxTorque);
    }

    template <class IO> static void Rope(IO& io, ktRopeJoint& j)
    {
        F(io, j.m_localAnchorA);
        F(io, j.m_localAnchorB);
        io.Field(j.m_maxLength);
        io.Field(j.m_length);
        io.Field(j.m_impulse);
        io.Enum(j.m_state, 4);
        F(io, j.m_u);
    }
};

#endif
