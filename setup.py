"""Builds the extension module kinetra._kinetra with the project's CMake build, for pip."""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    """Configures the engine with only the Python package, builds it, copies the module."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DKINETRA_BUILD_TESTBED=OFF", "-DKINETRA_BUILD_BENCH=OFF", "-DBUILD_TESTING=OFF",
            "-DKINETRA_BUILD_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "kinetra_python",
                               "-j", str(os.cpu_count() or 2)])
        built = next((build / "python" / "kinetra").glob("_kinetra*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("kinetra._kinetra", sources=[])], cmdclass={"build_ext": CMakeBuild})
