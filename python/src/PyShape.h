// A shape as Python sees it: a value that describes one of the four engine shapes, checked when it
// is made, and turned into the engine's shape when a fixture is created from it.
#ifndef KINETRA_PY_SHAPE_H
#define KINETRA_PY_SHAPE_H

#include <kinetra/kinetra.h>

#include <pybind11/pybind11.h>

#include <memory>
#include <vector>

namespace kinetra_py
{

struct PyShape
{
    ktShape::Type kind = ktShape::e_circle;
    float radius = 0.0f;          ///< circles; polygons and edges keep the engine's skin
    ktVec2 center{0.0f, 0.0f};    ///< circles
    std::vector<ktVec2> vertices; ///< polygons (hull order), the edge's two ends, chain points
    bool loop = false;            ///< chains
    bool hasPrev = false, hasNext = false;
    ktVec2 prev{0.0f, 0.0f}, next{0.0f, 0.0f}; ///< the edge's or chain's ghost vertices

    /// The engine shape this describes; the caller owns it.
    std::unique_ptr<ktShape> Build() const;
    /// The description of an engine shape.
    static PyShape From(const ktShape& shape);
};

// One C++ type per Python class, so that each kind is its own Python subclass of Shape.
struct PyCircle : PyShape
{
};
struct PyPolygon : PyShape
{
};
struct PyEdge : PyShape
{
};
struct PyChain : PyShape
{
};

/// The description as a Python object of its kind's class.
pybind11::object ToPython(const PyShape& shape);

} // namespace kinetra_py

#endif
