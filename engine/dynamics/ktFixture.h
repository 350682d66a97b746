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
    int16_t groupIndex;    ///< 0 for none; same positive group always collides, same negative never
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
    void* userData;       ///< carried, never interpreted
    float friction;       ///< friction coefficient, usually in [0, 1]
    float restitution;    ///< restitution (bounciness), usually in [0, 1]
    float density;        ///< kg per square metre
    bool isSensor;        ///< detects overlap but produces no collision response
    ktFilter filter;      ///< collision filter
};

// ------------------------------------------------------------------------------------ proxy record

/// One shape child's entry in the broad-phase; its address is the broad-phase user data.
struct ktFixtureProxy
{
    ktAABB aabb;        ///< the box last given to the broad-phase
    ktFixture* fixture; ///< the fixture that owns the proxy
    int childIndex;     ///< which child of the shape this proxy covers
    int proxyId;        ///< e_nullProxy when none
};

// ----------------------------------------------------------------------------------------- fixture

/// A shape on a body. Created and destroyed only through its body; the world's block allocator
/// holds the fixture, its clone of the shape and its proxy array.
class ktFixture
{
public:
    /// The kind of the shape.
    ktShape::Type GetType() const { return m_shape->GetType(); }
    /// The fixture's own clone of the shape; do not change its geometry after creation.
    ktShape* GetShape() { return m_shape; }
    /// The fixture's own clone of the shape; do not change its geometry after creation.
    const ktShape* GetShape() const { return m_shape; }
    /// The body the fixture is attached to.
    ktBody* GetBody() { return m_body; }
    /// The body the fixture is attached to.
    const ktBody* GetBody() const { return m_body; }
    /// The next fixture of the same body, or null.
    ktFixture* GetNext() { return m_next; }
    /// The next fixture of the same body, or null.
    const ktFixture* GetNext() const { return m_next; }

    /// A sensor detects overlap but produces no collision response. Changing it wakes the body.
    void SetSensor(bool sensor);
    /// Whether the fixture only reports overlap.
    bool IsSensor() const { return m_isSensor; }

    /// Stores the filter and re-examines the fixture's contacts and pairs.
    void SetFilterData(const ktFilter& filter);
    /// The collision filter.
    const ktFilter& GetFilterData() const { return m_filter; }

    /// Forces the fixture's contacts through the filters again at the next step and its proxies
    /// through the next pair search.
    void Refilter();

    /// The opaque pointer of the definition or SetUserData; never freed by the engine.
    void* GetUserData() const { return m_userData; }
    /// Replaces the opaque pointer; the caller keeps ownership of what it points to.
    void SetUserData(void* data) { m_userData = data; }

    /// Stores only; the body's mass changes at its next ResetMassData.
    void SetDensity(float density) { m_density = density; }
    /// Density (kg/m^2).
    float GetDensity() const { return m_density; }
    /// Friction coefficient, usually in [0, 1].
    float GetFriction() const { return m_friction; }
    /// Affects contacts created from now on; existing contacts keep their mixed friction.
    void SetFriction(float friction) { m_friction = friction; }
    /// Restitution (bounciness), usually in [0, 1].
    float GetRestitution() const { return m_restitution; }
    /// Affects contacts created from now on; existing contacts keep their mixed restitution.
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

    /// An empty fixture; Create fills it.
    ktFixture();

    /// Copies the definition and clones its shape into the allocator; no proxies yet.
    void Create(ktBlockAllocator* allocator, ktBody* body, const ktFixtureDef* def);
    /// Returns the proxy array and the shape; the proxies must have been destroyed before.
    void Destroy(ktBlockAllocator* allocator);

    /// One broad-phase proxy per shape child at the transform.
    void CreateProxies(ktBroadPhase* broadPhase, const ktTransform& xf);
    /// Removes every proxy from the broad-phase; the proxy count becomes 0.
    void DestroyProxies(ktBroadPhase* broadPhase);

    /// Moves every proxy to a box covering both poses, predicting further motion by the
    /// displacement between them.
    void Synchronize(ktBroadPhase* broadPhase, const ktTransform& xf1, const ktTransform& xf2);

    /// The two halves of Synchronize: the boxes covering both poses, written into the proxies
    /// (fixtures of different bodies may do this on different threads at once), then the moves
    /// of the proxies in the tree.
    void ComputeSweptBoxes(const ktTransform& xf1, const ktTransform& xf2);
    /// Second half of Synchronize: moves the proxies in the tree, predicting by displacement (m).
    void MoveProxies(ktBroadPhase* broadPhase, const ktVec2& displacement);

    float m_density; ///< density (kg/m^2)

    ktFixture* m_next; ///< next fixture of the same body
    ktBody* m_body;    ///< the owning body

    ktShape* m_shape; ///< the owned clone of the shape

    float m_friction;    ///< friction coefficient
    float m_restitution; ///< restitution

    ktFixtureProxy* m_proxies; ///< one proxy per shape child, from the block allocator
    /// Live proxies: the child count while the body is active, else 0.
    int m_proxyCount;

    ktFilter m_filter; ///< collision filter

    bool m_isSensor; ///< sensor switch

    void* m_userData; ///< opaque user pointer
};

#endif
