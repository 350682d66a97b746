// Shapes: Circle, Polygon (with Polygon.box), Edge and Chain, checked as they are made so that the
// engine only ever sees shapes it can simulate.
#include "PyShape.h"
#include "PyVec.h"
#include "PyWorld.h"

#include <pybind11/stl.h>

#include <cmath>
#include <string>

namespace kinetra_py
{
namespace
{
// Turns Python arguments into checked PyShape values and converts those values to and from the
// engine's own shape classes. The Python constructors check their arguments first and then fill a
// PyShape, either field by field or, for polygons, by letting the engine compute the shape and
// reading it back through PyShape::From. PyShape::Build goes the other way and makes a fresh
// engine shape when one is needed, as compute_mass does. The kind field decides which of the other
// fields count, so Build, From and ToPython have to agree on it.
const char* KindName(ktShape::Type kind)
{
    switch (kind)
    {
    case ktShape::e_circle:
        return "circle";
    case ktShape::e_edge:
        return "edge";
    case ktShape::e_polygon:
        return "polygon";
    default:
        return "chain";
    }
}

void RequireFinite(const std::vector<ktVec2>& points, const char* name)
{
    // The call is qualified because this overload hides the single-point one inside the unnamed
    // namespace; an unqualified call would find only the vector version and not compile. An empty
    // list passes, so callers check the count themselves.
    for (const ktVec2& p : points)
    {
        kinetra_py::RequireFinite(p, name);
    }
}

// Polygons: the engine takes the convex hull of up to 8 points, which must span an area larger
// than its welding tolerance. Collinear or coincident points are refused here rather than left to
// produce a degenerate hull.
void CheckPolygonPoints(const std::vector<ktVec2>& points)
{
    const int n = static_cast<int>(points.size());
    if (n < 3 || n > kt_maxPolygonVertices)
    {
        throw py::value_error("a polygon takes 3 to " + std::to_string(kt_maxPolygonVertices) +
                              " points, not " + std::to_string(n));
    }
    RequireFinite(points, "polygon points");
    // Twice the area of a triangle of points at least a slop apart in both directions.
    const double minimum = 2.0 * kt_linearSlop * kt_linearSlop;
    // One triple that spans enough area proves that the whole set is not collinear, so the search
    // returns at the first. With i < j < k each triple is tried once, at most 56 of them for 8
    // points; duplicate points merely give triples of zero area.
    for (int i = 0; i < n; ++i)
    {
        for (int j = i + 1; j < n; ++j)
        {
            for (int k = j + 1; k < n; ++k)
            {
                // The cross product of the two sides that start at point i is twice the triangle's
                // signed area, hence the absolute value. Points (0,0), (1,0), (0,1) give 1*1 - 0*0
                // = 1 and pass; (0,0), (1,1), (2,2) give 1*2 - 1*2 = 0 and the search goes on.
                const double ax = points[j].x - points[i].x, ay = points[j].y - points[i].y;
                const double bx = points[k].x - points[i].x, by = points[k].y - points[i].y;
                if (std::fabs(ax * by - ay * bx) > minimum)
                {
                    return;
                }
            }
        }
    }
    throw py::value_error("the polygon's points are collinear or coincident: they span no area");
}

// Copies the common description into the base part of a default-made T. This is how the plain
// PyShape that From returns becomes a type that pybind11 exposes as Circle or Polygon.
template <class T> T As(const PyShape& shape)
{
    T out;
    static_cast<PyShape&>(out) = shape;
    return out;
}

// Builds a new list on each call, so Python code that edits the result changes its own copy and
// not the shape.
py::list ToList(const std::vector<ktVec2>& points)
{
    py::list out;
    for (const ktVec2& p : points)
    {
        out.append(py::make_tuple(p.x, p.y));
    }
    return out;
}
} // namespace

// Each call makes a new shape that the caller owns. The fields are used without further checks, so
// they must already obey the rules of the Python constructors: the edge case, for one, reads
// vertices[0] and vertices[1] without looking at the size.
std::unique_ptr<ktShape> PyShape::Build() const
{
    switch (kind)
    {
    case ktShape::e_circle:
    {
        auto circle = std::make_unique<ktCircleShape>();
        // The radius is handed over for a circle only; the other kinds keep what their engine
        // class sets.
        circle->m_radius = radius;
        circle->m_p = center;
        return circle;
    }
    case ktShape::e_polygon:
    {
        auto polygon = std::make_unique<ktPolygonShape>();
        polygon->Set(vertices.data(), static_cast<int>(vertices.size()));
        return polygon;
    }
    case ktShape::e_edge:
    {
        auto edge = std::make_unique<ktEdgeShape>();
        edge->Set(vertices[0], vertices[1]);
        // The points are copied whether or not they are in use; the flags alone say if they count.
        edge->m_hasVertex0 = hasPrev;
        edge->m_vertex0 = prev;
        edge->m_hasVertex3 = hasNext;
        edge->m_vertex3 = next;
        return edge;
    }
    default:
    {
        auto chain = std::make_unique<ktChainShape>();
        // Ghost vertices are passed on for an open chain only, and only if their flag is set. For
        // a loop hasPrev and hasNext are not read.
        if (loop)
        {
            chain->CreateLoop(vertices.data(), static_cast<int>(vertices.size()));
        }
        else
        {
            chain->CreateChain(vertices.data(), static_cast<int>(vertices.size()));
            if (hasPrev)
            {
                chain->SetPrevVertex(prev);
            }
            if (hasNext)
            {
                chain->SetNextVertex(next);
            }
        }
        return chain;
    }
    }
}

// Copies the data by value, so the result does not depend on the engine shape afterwards. The type
// tag picks the matching static_cast, and fields that a kind does not use keep their defaults.
PyShape PyShape::From(const ktShape& shape)
{
    PyShape out;
    out.kind = shape.GetType();
    out.radius = shape.m_radius;
    switch (out.kind)
    {
    case ktShape::e_circle:
        out.center = static_cast<const ktCircleShape&>(shape).m_p;
        break;
    case ktShape::e_polygon:
    {
        const auto& polygon = static_cast<const ktPolygonShape&>(shape);
        out.vertices.assign(polygon.m_vertices, polygon.m_vertices + polygon.m_count);
        break;
    }
    case ktShape::e_edge:
    {
        const auto& edge = static_cast<const ktEdgeShape&>(shape);
        out.vertices = {edge.m_vertex1, edge.m_vertex2};
        out.hasPrev = edge.m_hasVertex0;
        out.prev = edge.m_vertex0;
        out.hasNext = edge.m_hasVertex3;
        out.next = edge.m_vertex3;
        break;
    }
    default:
    {
        const auto& chain = static_cast<const ktChainShape&>(shape);
        out.vertices.assign(chain.m_vertices, chain.m_vertices + chain.m_count);
        // A loop stores its first point again at the end; the description gives it once.
        out.loop = chain.m_count >= 4 &&
                   chain.m_vertices[0].x == chain.m_vertices[chain.m_count - 1].x &&
                   chain.m_vertices[0].y == chain.m_vertices[chain.m_count - 1].y &&
                   chain.m_hasPrevVertex && chain.m_hasNextVertex;
        // A loop made from A, B, C is stored as A, B, C, A: the count of 4 passes, the ends are
        // equal and both ghosts are set, so the last point is dropped and A, B, C remain.
        // Otherwise Build would hand CreateLoop the first point twice.
        if (out.loop)
        {
            out.vertices.pop_back();
        }
        // A loop reports no ghosts, in line with Build, which sets them on open chains only.
        out.hasPrev = chain.m_hasPrevVertex && !out.loop;
        out.prev = chain.m_prevVertex;
        out.hasNext = chain.m_hasNextVertex && !out.loop;
        out.next = chain.m_nextVertex;
        break;
    }
    }
    return out;
}

// A plain PyShape does not tell pybind11 which Python class to use, so the class is picked by
// kind. The cast moves a temporary into the new Python object, which is therefore independent of
// the argument.
py::object ToPython(const PyShape& shape)
{
    switch (shape.kind)
    {
    case ktShape::e_circle:
        return py::cast(As<PyCircle>(shape));
    case ktShape::e_polygon:
        return py::cast(As<PyPolygon>(shape));
    case ktShape::e_edge:
        return py::cast(As<PyEdge>(shape));
    default:
        return py::cast(As<PyChain>(shape));
    }
}

void BindShapes(py::module_& m)
{
    // The base is registered first because pybind11 must know it before a class derived from it.
    // It has no init, so Python code cannot create a bare Shape.
    py::class_<PyShape> shape(m, "Shape", "A shape description; fixtures copy it.");
    shape.def_property_readonly("kind", [](const PyShape& s) { return KindName(s.kind); })
        .def_property_readonly("radius", [](const PyShape& s) { return s.radius; })
        .def_property_readonly("vertices", [](const PyShape& s) { return ToList(s.vertices); })
        .def(
            "compute_mass",
            [](const PyShape& s, float density)
            {
                RequireFinite(density, "density");
                ktMassData md;
                // The temporary engine shape lives until the end of this statement; md holds the
                // numbers after it is gone.
                s.Build()->ComputeMass(&md, density);
                return py::make_tuple(md.mass, py::make_tuple(md.center.x, md.center.y), md.I);
            },
            py::arg("density"),
            "(mass, centre, inertia about the shape's origin) at a density in kg/m^2.")
        .def("__repr__", [](const PyShape& s)
             { return std::string("<kinetra.") + KindName(s.kind) + " shape>"; });

    py::class_<PyCircle, PyShape>(m, "Circle", "A solid disc.")
        .def(py::init(
                 [](float radius, ktVec2 center)
                 {
                     RequireFinite(radius, "radius");
                     RequireFinite(center, "center");
                     if (!(radius > 0.0f))
                     {
                         throw py::value_error("a circle's radius must be positive");
                     }
                     PyCircle s;
                     s.kind = ktShape::e_circle;
                     s.radius = radius;
                     s.center = center;
                     return s;
                 }),
             py::arg("radius"), py::arg("center") = ktVec2(0.0f, 0.0f))
        .def_property_readonly("center", [](const PyShape& s) { return s.center; });

    py::class_<PyPolygon, PyShape>(
        m, "Polygon",
        "A convex polygon: the convex hull of 3 to 8 points, with a skin of "
        "kinetra.POLYGON_RADIUS.")
        .def(py::init(
                 [](const std::vector<ktVec2>& points)
                 {
                     CheckPolygonPoints(points);
                     ktPolygonShape hull;
                     hull.Set(points.data(), static_cast<int>(points.size()));
                     // The vertices are read back rather than kept as given, so the Python object
                     // shows the hull: the corners of a square plus its middle point come back as
                     // 4 points.
                     return As<PyPolygon>(PyShape::From(hull));
                 }),
             py::arg("vertices"))
        .def_static(
            "box",
            [](float halfWidth, float halfHeight, ktVec2 center, float angle)
            {
                RequireFinite(halfWidth, "half_width");
                RequireFinite(halfHeight, "half_height");
                RequireFinite(center, "center");
                RequireFinite(angle, "angle");
                if (!(halfWidth > kt_linearSlop) || !(halfHeight > kt_linearSlop))
                {
                    throw py::value_error("a box's half extents must be larger than the slop");
                }
                ktPolygonShape box;
                // Centre and angle end up in the corner positions alone, since From reads no
                // centre for a polygon.
                box.SetAsBox(halfWidth, halfHeight, center, angle);
                return As<PyPolygon>(PyShape::From(box));
            },
            py::arg("half_width"), py::arg("half_height"), py::arg("center") = ktVec2(0.0f, 0.0f),
            py::arg("angle") = 0.0f, "A rectangle of the given half extents (metres).");

    py::class_<PyEdge, PyShape>(m, "Edge", "A segment, with optional ghost neighbours.")
        .def(py::init(
                 [](ktVec2 v1, ktVec2 v2, py::object v0, py::object v3)
                 {
                     RequireFinite(v1, "v1");
                     RequireFinite(v2, "v2");
                     // Comparing squares saves a square root. Ends exactly one slop apart are
                     // refused as well.
                     if (ktDistanceSquared(v1, v2) <= kt_linearSlop * kt_linearSlop)
                     {
                         throw py::value_error(
                             "an edge's ends must be farther apart than the slop");
                     }
                     PyEdge s;
                     s.kind = ktShape::e_edge;
                     s.radius = kt_polygonRadius;
                     s.vertices = {v1, v2};
                     // None leaves the flag as it was. Any other value must convert to ktVec2; a
                     // failure throws out of the lambda, so no half-filled edge reaches Python.
                     if (!v0.is_none())
                     {
                         s.hasPrev = true;
                         s.prev = v0.cast<ktVec2>();
                         RequireFinite(s.prev, "v0");
                     }
                     if (!v3.is_none())
                     {
                         s.hasNext = true;
                         s.next = v3.cast<ktVec2>();
                         RequireFinite(s.next, "v3");
                     }
                     return s;
                 }),
             py::arg("v1"), py::arg("v2"), py::arg("v0") = py::none(), py::arg("v3") = py::none());

    py::class_<PyChain, PyShape>(m, "Chain",

                                 "A polyline of edges for static terrain, open or a closed loop.")
        .def(py::init(
                 [](const std::vector<ktVec2>& points, bool loop)
                 {
                     const size_t minimum = loop ? 3 : 2;
                     if (points.size() < minimum)
                     {
                         throw py::value_error(std::string(loop ? "a loop" : "a chain") +
                                               " needs at least " + std::to_string(minimum) +
                                               " points");
                     }
                     RequireFinite(points, "chain points");
                     for (size_t i = 0; i < points.size(); ++i)
                     {
                         // The next point, or 0 after the last. It is 0 only at that wrap, so the
                         // test below skips the closing pair for an open chain and checks it for a
                         // loop. A, B, C, A with loop=True fails at i = 3, where j = 0 gives a
                         // distance of zero: a loop is given without repeating its first point.
                         const size_t j = i + 1 < points.size() ? i + 1 : 0;
                         if ((j != 0 || loop) && ktDistanceSquared(points[i], points[j]) <=
                                                     kt_linearSlop * kt_linearSlop)
                         {
                             throw py::value_error("consecutive chain points must be farther apart "
                                                   "than the slop (point " +
                                                   std::to_string(i) + ")");
                         }
                     }
                     PyChain s;
                     s.kind = ktShape::e_chain;
                     s.radius = kt_polygonRadius;
                     s.vertices = points;
                     s.loop = loop;
                     return s;
                 }),
             py::arg("vertices"), py::arg("loop") = false)
        .def_property_readonly("loop", [](const PyShape& s) { return s.loop; });
}

} // namespace kinetra_py
