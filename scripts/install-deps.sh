#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need. Idempotent and quick
# when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build ccache g++ pkg-config clang-format
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libbullet-dev
    libsdl2-dev
    libegl-dev libgl-dev libgles-dev libegl1-mesa-dev libgl1-mesa-dri
    libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
    nlohmann-json3-dev zlib1g-dev libdeflate-dev libpng-dev libstb-dev
    libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libsodium-dev openssl ca-certificates
    libopenxr-dev libopenxr-loader1 openxr-layer-corevalidation
    ffmpeg xvfb sox libxtst-dev
    # Monado, the OpenXR runtime the headset tests run against (scripts/monado.sh builds it)
    libvulkan-dev glslang-tools libeigen3-dev mesa-vulkan-drivers libx11-xcb-dev libxcb-randr0-dev libudev-dev
    xz-utils
    python3
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
