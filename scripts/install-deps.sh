#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that Kinetra needs and that are not installed yet.
# Nothing else is downloaded: the build uses only these packages.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    googletest libgtest-dev libbenchmark-dev
    freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libimgui-dev libstb0
    xvfb xdotool x11-utils imagemagick
    clang-14 libclang-rt-14-dev
    g++-i686-linux-gnu g++-aarch64-linux-gnu qemu-user
    python3 python3-dev pybind11-dev python3-numpy python3-pytest python3-pygame
    python3-setuptools python3-pip
    libtbb-dev
    doxygen
    emscripten node-acorn nodejs
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "install-deps: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
