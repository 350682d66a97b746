// Conversions between ktVec2 and Python: any sequence of two numbers in (a tuple, a list, a NumPy
// row), a tuple out. Values are checked for finiteness where they enter the engine, not here.
#ifndef KINETRA_PY_VEC_H
#define KINETRA_PY_VEC_H

#include <kinetra/kinetra.h>

#include <pybind11/pybind11.h>

#include <cmath>

namespace pybind11
{
namespace detail
{
template <> struct type_caster<ktVec2>
{
    PYBIND11_TYPE_CASTER(ktVec2, const_name("tuple[float, float]"));

    bool load(handle src, bool)
    {
        if (!src || PyUnicode_Check(src.ptr()) || !PySequence_Check(src.ptr()) ||
            PySequence_Size(src.ptr()) != 2)
        {
            return false;
        }
        sequence seq = reinterpret_borrow<sequence>(src);
        for (int i = 0; i < 2; ++i)
        {
            object item = seq[i];
            if (!PyNumber_Check(item.ptr()))
            {
                return false;
            }
            const double v = PyFloat_AsDouble(item.ptr());
            if (v == -1.0 && PyErr_Occurred())
            {
                PyErr_Clear();
                return false;
            }
            (i == 0 ? value.x : value.y) = static_cast<float>(v);
        }
        return true;
    }

    static handle cast(const ktVec2& v, return_value_policy, handle)
    {
        return make_tuple(v.x, v.y).release();
    }
};
} // namespace detail
} // namespace pybind11

namespace kinetra_py
{
/// Raises ValueError naming the argument when a value the engine would take is not finite.
inline void RequireFinite(float v, const char* name)
{
    if (!std::isfinite(v))
    {
        throw pybind11::value_error(std::string(name) + " must be finite");
    }
}
inline void RequireFinite(const ktVec2& v, const char* name)
{
    RequireFinite(v.x, name);
    RequireFinite(v.y, name);
}
} // namespace kinetra_py

#endif
