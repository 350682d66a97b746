// The extension module kinetra._kinetra; the package kinetra re-exports it.
#include "PyWorld.h"

// Fills the module when Python imports it: the exception type and the engine's constants go in
// first, then each binding section, with BindWorld ahead of the last three because they take the
// class object it returns.
PYBIND11_MODULE(_kinetra, m)
{
    m.doc() = "Kinetra, a two-dimensional rigid-body physics engine: the compiled core.";
    m.attr("DestroyedError") = kinetra_py::DestroyedError();
    m.attr("VERSION") = py::make_tuple(kt_version.major, kt_version.minor, kt_version.revision);
    m.attr("LINEAR_SLOP") = kt_linearSlop;
    m.attr("POLYGON_RADIUS") = kt_polygonRadius;
    m.attr("MAX_POLYGON_VERTICES") = kt_maxPolygonVertices;
    kinetra_py::BindShapes(m);
    kinetra_py::BindBodies(m);
    kinetra_py::WorldClass world = kinetra_py::BindWorld(m);
    kinetra_py::BindJoints(m, world);
    kinetra_py::BindBatch(m, world);
    kinetra_py::BindSnapshot(world);
}
