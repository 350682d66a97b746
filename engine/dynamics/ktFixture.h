// Fixtures: a shape attached to a body with its material, collision filter and sensor switch,
// owning the shape's broad-phase proxies (one per shape child).
//
// Sections: filter and definition - proxy record - fixture.
#ifndef KT_FIXTURE_H
#define KT_FIXTURE_H

#include "../collision/ktAABB.h"
#include "../collision/shapes/ktShape.h"
#include "../foundation/ktMath.h"
#include "ktBody.h"

#include <cstdint>

class ktBlockAllocator;
class ktBroadPhase;
class ktFixture;

// -------------------------------------------------------------------------- filter and definition

/// Collision filtering data. Fixtures of the same non-zero group always collide (positive group)
/// or never collide (negative group); otherwise each must accept the other's categories.
struct ktFilter
{
    ktFilter() : categoryBits(0x0001), maskBits(0xFFFF), groupIndex(0) {}

    uint16_t categoryBits; ///< the categories this fixture belongs to
    uint16_t maskBits;     ///< the categories it accepts collision with
    int16_t groupIndex;
};

/// Everything needed to create a fixture. Everything is copied and the shape is cloned, so the
/// record and its shape may live on the caller's stack.
struct ktFixtureDef
{
    ktFixtureDef()
        : shape(nullptr), userData(nullptr), friction(0.2f), restitution(0.0f), density(0.0f),
          isSensor(false)
    {
    }

    const ktShape* shape; ///< must be set
    void* userData;
    float friction;
    float restitution;
    float density; ///< kg per square metre
    bool isSensor;
    ktFilter filter;
};

// ------------------------------------------------------------------------------------ proxy record

/// One shape child's entry in the broad-phase; its address is the broad-phase user data.
struct ktFixtureProxy
{
    ktAABB aabb; ///< the box last given to the broad-phase
    ktFixture* fixture;
    int childIndex;
    int proxyId; ///< e_nullProxy when none
};

// ----------------------------------------------------------------------------------------- fixture

/// A shape on a body. Created and destroyed only through its body; the world's block allocator
/// holds the fixture, its clone of the shape and its proxy array.
class ktFixture
{
public:
    ktShape::Type GetType() const { return m_shape->GetType(); }
    ktShape* GetShape() { return m_shape; }
    const ktShape* GetShape() const { return m_shape; }
    ktBody* GetBody() { return m_body; }
    const ktBody* GetBody() const { return m_body; }
    ktFixture* GetNext() { return m_next; }
    const ktFixture* GetNext() const { return m_next; }

    /// A sensor detects overlap but produces no collision response. Changing it wakes the body.
    void SetSensor(bool sensor);
    bool IsSensor() const { return m_isSensor; }

    /// Stores the filter and re-examines the fixture's contacts and pairs.
    void SetFilterData(const ktFilter& filter);
    const ktFilter& GetFilterData() const { return m_filter; }

    /// Forces the fixture's contacts through the filters again at the next step and its proxies
    /// through the next pair search.
    void Refilter();

    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }

    /// Stores only; the body's mass changes at its next ResetMassData.
    void SetDensity(float density) { m_density = density; }
    float GetDensity() const { return m_density; }
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction) { m_friction = friction; }
    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution) { m_restitution = restitution; }

    /// Point containment in world coordinates.
    bool TestPoint(const ktVec2& p) const { return m_shape->TestPoint(m_body->GetTransform(), p); }

    /// Ray cast of one shape child in world coordinates.
    bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input, int childIndex) const
    {
        return m_shape->RayCast(output, input, m_body->GetTransform(), childIndex);
    }

    /// The shape's mass properties at this fixture's density.
    void GetMassData(ktMassData* massData) const { m_shape->ComputeMass(massData, m_density); }

    /// The box last given to the broad-phase for that child.
    const ktAABB& GetAABB(int childIndex) const { return m_proxies[childIndex].aabb; }

    /// Writes the fixture as creation code through ktLog, attached to bodies[bodyIndex].
    void Dump(int bodyIndex);

    // The body and the world drive the life cycle below.

    ktFixture();

    /// Copies the definition and clones its shape into the allocator; no proxies yet.
    void Create(ktBlockAllocator* allocator, ktBody* body, const ktFixtureDef* def);
    /// Returns the proxy array and the shape; the proxies must have been destroyed before.
    void Destroy(ktBlockAllocator* allocator);

    /// One broad-phase proxy per shape child at the transform.
    void CreateProxies(ktBroadPhase* broadPhase, const ktTransform& xf);
    void DestroyProxies(ktBroadPhase* broadPhase);

    /// Moves every proxy to a box covering both poses, predicting further motion by the
    /// displacement between them.
    void Synchronize(ktBroadPhase* broadPhase, const ktTransform& xf1, const ktTransform& xf2);

    /// The two halves of Synchronize: the boxes covering both poses, written into the proxies
    /// (fixtures of different bodies may do this on different threads at once), then the moves
    /// of the proxies in the tree.
    void ComputeSweptBoxes(const ktTransform& xf1, const ktTransform& xf2);
    void MoveProxies(ktBroadPhase* broadPhase, const ktVec2& displacement);

    float m_density;

    ktFixture* m_next;
    ktBody* m_body;

    ktShape* m_shape;

    float m_friction;
    float m_restitution;

    ktFixtureProxy* m_proxies;
    /// Live proxies: the child count while the body is active, else 0.
    int m_proxyCount;

    ktFilter m_filter;

    bool m_isSensor;

    void* m_userData;
};

#endif
