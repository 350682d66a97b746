// Batch access through NumPy: the state of many bodies read into and written from arrays in one
// call, the contact points and impulses of a step as arrays, and the debug-draw primitives of a
// world as arrays.
//
// Sections: selections - body state - contacts - drawing.
#include "PyVec.h"
#include "PyWorld.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace kinetra_py
{
namespace
{
using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;
using IndexArray = py::array_t<long long, py::array::c_style | py::array::forcecast>;

// ----------------------------------------------------------------------------------- selections

/// The bodies an operation works on: all of them in creation order, or those at the given
/// indices of that order (checked). Calls f(i, body) for row i; returns the row count.
template <class F> size_t ForSelected(const PyWorld& w, const py::object& indices, F f)
{
    if (indices.is_none())
    {
        for (size_t i = 0; i < w.bodies.size(); ++i)
        {
            f(i, *w.bodies[i]);
        }
        return w.bodies.size();
    }
    IndexArray index = indices.cast<IndexArray>();
    if (index.ndim() != 1)
    {
        throw py::value_error("indices must be a one-dimensional array");
    }
    const long long* data = index.data();
    const long long n = static_cast<long long>(w.bodies.size());
    // Checked before anything is read or written, so a bad index changes nothing.
    for (py::ssize_t i = 0; i < index.size(); ++i)
    {
        if (data[i] < 0 || data[i] >= n)
        {
            throw py::index_error("body index " + std::to_string(data[i]) + " out of range (" +
                                  std::to_string(n) + " bodies)");
        }
    }
    for (py::ssize_t i = 0; i < index.size(); ++i)
    {
        f(static_cast<size_t>(i), *w.bodies[static_cast<size_t>(data[i])]);
    }
    return static_cast<size_t>(index.size());
}

size_t SelectionSize(const PyWorld& w, const py::object& indices)
{
    return indices.is_none() ? w.bodies.size()
                             : static_cast<size_t>(indices.cast<IndexArray>().size());
}

/// Checks a value array against the selection: shape (n, width), or (n,) for width 1.
const float* Values(const FloatArray& values, size_t n, int width, const char* name)
{
    const bool ok = width == 1
                        ? values.ndim() == 1 && values.shape(0) == static_cast<py::ssize_t>(n)
                        : values.ndim() == 2 && values.shape(0) == static_cast<py::ssize_t>(n) &&
                              values.shape(1) == width;
    if (!ok)
    {
        throw py::value_error(std::string(name) + " must have shape (" + std::to_string(n) +
                              (width == 1 ? ",)" : ", " + std::to_string(width) + ")"));
    }
    const float* data = values.data();
    for (size_t i = 0; i < n * static_cast<size_t>(width); ++i)
    {
        RequireFinite(data[i], name);
    }
    return data;
}

// ----------------------------------------------------------------------------------- body state

/// Binds get_<name>(indices=None) and set_<name>(values, indices=None) for one piece of state.
template <int Width, class Read, class Write>
void BindState(WorldClass& world, const std::string& name, Read read, Write write, const char* doc)
{
    world.def(("get_" + name).c_str(),
              [read](const PyWorld& w, const py::object& indices)
              {
                  const size_t n = SelectionSize(w, indices);
                  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(n)};
                  if (Width > 1)
                  {
                      shape.push_back(Width);
                  }
                  py::array_t<float> out(shape);
                  float* data = out.mutable_data();
                  ForSelected(w, indices,
                              [&](size_t i, const ktBody& b) { read(b, data + i * Width); });
                  return out;
              },
              py::arg("indices") = py::none(), doc);
    world.def(("set_" + name).c_str(),
              [write, name](PyWorld& w, const FloatArray& values, const py::object& indices)
              {
                  CheckUnlocked(w, ("set " + name).c_str());
                  const float* data =
                      Values(values, SelectionSize(w, indices), Width, name.c_str());
                  ForSelected(w, indices, [&](size_t i, ktBody& b) { write(b, data + i * Width); });
              },
              py::arg("values"), py::arg("indices") = py::none());
}

void BindBodyState(WorldClass& world)
{
    BindState<2>(
        world, "positions",
        [](const ktBody& b, float* out)
        {
            out[0] = b.GetPosition().x;
            out[1] = b.GetPosition().y;
        },
        [](ktBody& b, const float* in) { b.SetTransform(ktVec2(in[0], in[1]), b.GetAngle()); },
        "Body origins, float32 of shape (n, 2), in creation order or for the given indices.");
    BindState<1>(
        world, "angles", [](const ktBody& b, float* out) { out[0] = b.GetAngle(); },
        [](ktBody& b, const float* in) { b.SetTransform(b.GetPosition(), in[0]); },
        "Body angles in radians, float32 of shape (n,).");
    BindState<2>(
        world, "linear_velocities",
        [](const ktBody& b, float* out)
        {
            out[0] = b.GetLinearVelocity().x;
            out[1] = b.GetLinearVelocity().y;
        },
        [](ktBody& b, const float* in) { b.SetLinearVelocity(ktVec2(in[0], in[1])); },
        "Velocities of the body origins in m/s, float32 of shape (n, 2).");
    BindState<1>(
        world, "angular_velocities",
        [](const ktBody& b, float* out) { out[0] = b.GetAngularVelocity(); },
        [](ktBody& b, const float* in) { b.SetAngularVelocity(in[0]); },
        "Angular velocities in rad/s, float32 of shape (n,).");

    world.def(
        "body_index",
        [](const PyWorld& w, const BodyHandle& body)
        {
            body.Get();
            return w.IndexOf(body.ptr);
        },
        py::arg("body"), "The body's row in the batch arrays.");
}

// ------------------------------------------------------------------------------------- contacts

py::dict ContactArrays(const PyWorld& w)
{
    // One row per manifold point of every touching, enabled contact.
    std::vector<const ktContact*> touching;
    size_t points = 0;
    for (const ktContact* c = w.world->GetContactList(); c != nullptr; c = c->GetNext())
    {
        if (c->IsTouching() && c->IsEnabled() && c->GetManifold()->pointCount > 0)
        {
            touching.push_back(c);
            points += static_cast<size_t>(c->GetManifold()->pointCount);
        }
    }
    const py::ssize_t n = static_cast<py::ssize_t>(points);
    py::array_t<float> position({n, py::ssize_t(2)}), normal({n, py::ssize_t(2)});
    py::array_t<float> normalImpulse(n), tangentImpulse(n);
    py::array_t<long long> bodyA(n), bodyB(n);
    float* p = position.mutable_data();
    float* nn = normal.mutable_data();
    float* ni = normalImpulse.mutable_data();
    float* ti = tangentImpulse.mutable_data();
    long long* a = bodyA.mutable_data();
    long long* b = bodyB.mutable_data();
    size_t row = 0;
    for (const ktContact* c : touching)
    {
        ktWorldManifold wm;
        c->GetWorldManifold(&wm);
        const ktManifold* m = c->GetManifold();
        const int ia = w.IndexOf(c->GetFixtureA()->GetBody());
        const int ib = w.IndexOf(c->GetFixtureB()->GetBody());
        for (int i = 0; i < m->pointCount; ++i, ++row)
        {
            p[2 * row] = wm.points[i].x;
            p[2 * row + 1] = wm.points[i].y;
            nn[2 * row] = wm.normal.x;
            nn[2 * row + 1] = wm.normal.y;
            ni[row] = m->points[i].normalImpulse;
            ti[row] = m->points[i].tangentImpulse;
            a[row] = ia;
            b[row] = ib;
        }
    }
    py::dict out;
    out["points"] = position;
    out["normals"] = normal;
    out["normal_impulses"] = normalImpulse;
    out["tangent_impulses"] = tangentImpulse;
    out["body_a"] = bodyA;
    out["body_b"] = bodyB;
    return out;
}

// -------------------------------------------------------------------------------------- drawing

/// Records the primitives a world draws. Colours are RGB in [0, 1].
class Recorder : public ktDraw
{
public:
    void DrawPolygon(const ktVec2* v, int n, const ktColor& c) override { Polygon(v, n, c, false); }
    void DrawSolidPolygon(const ktVec2* v, int n, const ktColor& c) override
    {
        Polygon(v, n, c, true);
    }
    void DrawCircle(const ktVec2& center, float radius, const ktColor& c) override
    {
        Circle(center, radius, ktVec2(0.0f, 0.0f), c, false);
    }
    void DrawSolidCircle(const ktVec2& center, float radius, const ktVec2& axis,
                         const ktColor& c) override
    {
        Circle(center, radius, axis, c, true);
    }
    void DrawSegment(const ktVec2& p1, const ktVec2& p2, const ktColor& c) override
    {
        segments.insert(segments.end(), {p1.x, p1.y, p2.x, p2.y});
        Color(segmentColors, c);
    }
    void DrawTransform(const ktTransform& xf) override
    {
        transforms.insert(transforms.end(), {xf.p.x, xf.p.y, xf.q.s, xf.q.c});
    }

    py::dict Result() const
    {
        py::dict out;
        py::list polys;
        for (size_t i = 0; i + 1 < polygonStarts.size(); ++i)
        {
            const size_t begin = polygonStarts[i], end = polygonStarts[i + 1];
            py::array_t<float> vertices(
                {static_cast<py::ssize_t>((end - begin) / 2), py::ssize_t(2)});
            std::copy(polygonVertices.begin() + begin, polygonVertices.begin() + end,
                      vertices.mutable_data());
            polys.append(vertices);
        }
        out["polygons"] = polys;
        out["polygon_colors"] = Rows(polygonColors, 3);
        out["polygon_solid"] =
            py::array_t<bool>(static_cast<py::ssize_t>(polygonSolid.size()),
                              reinterpret_cast<const bool*>(polygonSolid.data()));
        out["circles"] = Rows(circles, 5);
        out["circle_colors"] = Rows(circleColors, 3);
        out["circle_solid"] = py::array_t<bool>(static_cast<py::ssize_t>(circleSolid.size()),
                                                reinterpret_cast<const bool*>(circleSolid.data()));
        out["segments"] = Rows(segments, 4);
        out["segment_colors"] = Rows(segmentColors, 3);
        out["transforms"] = Rows(transforms, 4);
        return out;
    }

private:
    static py::array_t<float> Rows(const std::vector<float>& data, int width)
    {
        py::array_t<float> out({static_cast<py::ssize_t>(data.size() / width), py::ssize_t(width)});
        std::copy(data.begin(), data.end(), out.mutable_data());
        return out;
    }
    static void Color(std::vector<float>& out, const ktColor& c)
    {
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    void Polygon(const ktVec2* v, int n, const ktColor& c, bool solid)
    {
        if (polygonStarts.empty())
        {
            polygonStarts.push_back(0);
        }
        for (int i = 0; i < n; ++i)
        {
            polygonVertices.insert(polygonVertices.end(), {v[i].x, v[i].y});
        }
        polygonStarts.push_back(polygonVertices.size());
        Color(polygonColors, c);
        polygonSolid.push_back(solid);
    }
    void Circle(const ktVec2& center, float radius, const ktVec2& axis, const ktColor& c,
                bool solid)
    {
        circles.insert(circles.end(), {center.x, center.y, radius, axis.x, axis.y});
        Color(circleColors, c);
        circleSolid.push_back(solid);
    }

    std::vector<float> polygonVertices;
    std::vector<size_t> polygonStarts;
    std::vector<float> polygonColors;
    std::vector<unsigned char> polygonSolid;
    std::vector<float> circles; ///< x, y, radius, axis x, axis y
    std::vector<float> circleColors;
    std::vector<unsigned char> circleSolid;
    std::vector<float> segments; ///< x1, y1, x2, y2
    std::vector<float> segmentColors;
    std::vector<float> transforms; ///< x, y, sin, cos
};
} // namespace

void BindBatch(py::module_& m, WorldClass& world)
{
    BindBodyState(world);
    world.def(
        "contact_arrays", [](const PyWorld& w) { return ContactArrays(w); },
        "The manifold points of every touching, enabled contact: points and normals (m, 2), "
        "normal_impulses and tangent_impulses (m,) in N s from the last step, and the body_a and "
        "body_b rows (m,) in the batch arrays' order.");
    world.def(
        "debug_draw",
        [](PyWorld& w, unsigned flags)
        {
            CheckUnlocked(w, "draw the world");
            Recorder recorder;
            recorder.SetFlags(flags);
            w.world->SetDebugDraw(&recorder);
            w.world->DrawDebugData();
            w.world->SetDebugDraw(nullptr);
            return recorder.Result();
        },
        py::arg("flags") = static_cast<unsigned>(ktDraw::e_shapeBit | ktDraw::e_jointBit),
        "What the world draws for the DRAW_* flags, as arrays (see kinetra.draw).");
    m.attr("DRAW_SHAPES") = static_cast<unsigned>(ktDraw::e_shapeBit);
    m.attr("DRAW_JOINTS") = static_cast<unsigned>(ktDraw::e_jointBit);
    m.attr("DRAW_AABBS") = static_cast<unsigned>(ktDraw::e_aabbBit);
    m.attr("DRAW_CENTERS_OF_MASS") = static_cast<unsigned>(ktDraw::e_centerOfMassBit);
}

} // namespace kinetra_py
