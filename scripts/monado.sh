#!/usr/bin/env bash
# Builds the smallest Monado (the open-source OpenXR runtime) that the headset tests need, out of the
# tree, from the source tarball in ../shared/vendor: the in-process runtime library with the null
# compositor (Vulkan on Mesa's lavapipe) and two drivers, the simulated headset and the remote
# driver (a headset and two controllers a test moves over a socket). Nothing of Monado is copied
# into the project: the tarball is unpacked and built in a cache folder outside the tree, kept
# between runs and checkouts, and built again only when the tarball or the build's options change (a
# stamp of both hashes); its compiles go through ccache.
#
#   scripts/monado.sh [--manifest PATH] [--print] [--print-vendor]
#
# --manifest writes an OpenXR runtime manifest (for XR_RUNTIME_JSON) naming the built library;
# --print prints the path of the cached build's own manifest; --print-vendor prints the folder the
# tarball is found in and exits (copies of the tree outside the checkout pass it on). RBL_VENDOR_DIR
# names the folder of the tarball, RBL_MONADO_CACHE the cache folder (default:
# $XDG_CACHE_HOME/reelbrawl/monado, or ~/.cache/...), RBL_JOBS the parallel compiles. Exits 1 with a
# sentence when there is no tarball or the build fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
script="$root/scripts/monado.sh"

manifest_out=""
print=0
print_vendor=0
while [ $# -gt 0 ]; do
    case "$1" in
    --manifest)
        [ $# -ge 2 ] || { echo "monado.sh: --manifest needs a path" >&2; exit 2; }
        manifest_out="$2"
        shift 2
        ;;
    --print)
        print=1
        shift
        ;;
    --print-vendor)
        print_vendor=1
        shift
        ;;
    -h | --help)
        sed -n '2,17p' "$script" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "monado.sh: unknown argument '$1' (see --help)" >&2
        exit 2
        ;;
    esac
done

# The tarball: RBL_VENDOR_DIR, or shared/vendor beside this checkout, beside the repository a
# worktree belongs to, or beside the repository a clone was made from (a local path).
find_vendor() {
    if [ -n "${RBL_VENDOR_DIR:-}" ]; then
        echo "$RBL_VENDOR_DIR"
        return
    fi
    local common origin
    common="$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)"
    origin="$(git -C "$root" remote get-url origin 2>/dev/null || true)"
    case "$origin" in
    /*) ;;
    file://*) origin="${origin#file://}" ;;
    *) origin="" ;;
    esac
    for dir in "$root/../shared/vendor" ${common:+"$(dirname "$common")/../shared/vendor"} \
        ${origin:+"$origin/../shared/vendor"}; do
        if [ -d "$dir" ]; then
            (cd "$dir" && pwd)
            return
        fi
    done
}
vendor="$(find_vendor)"
if [ "$print_vendor" = 1 ]; then
    [ -n "$vendor" ] || { echo "monado.sh: no vendor folder found (set RBL_VENDOR_DIR)" >&2; exit 1; }
    echo "$vendor"
    exit 0
fi
tarball=""
if [ -n "$vendor" ]; then
    tarball="$(find "$vendor" -maxdepth 1 -name 'monado-*.tar.xz' | sort | tail -n 1)"
fi
if [ -z "$tarball" ]; then
    echo "monado.sh: no monado-*.tar.xz in ${vendor:-../shared/vendor} (set RBL_VENDOR_DIR)" >&2
    exit 1
fi

for tool in cmake ninja glslangValidator xz sha256sum; do
    command -v "$tool" >/dev/null || { echo "monado.sh: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done

# The build's options. Everything is off that the tests do not use: no service (the runtime runs in
# the game's process), no debug window, no other drivers, no tracking, no samples or tests. The main
# compositor is only linked (the runtime library needs it); the tests choose the null compositor at
# run time (XRT_COMPOSITOR_NULL=1).
options=(
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DGIT_DESC="$(basename "$tarball" .tar.xz)"
    -DBUILD_TESTING=OFF -DBUILD_DOC=OFF -DXRT_BUILD_SAMPLES=OFF
    -DXRT_FEATURE_SERVICE=OFF -DXRT_FEATURE_IPC=OFF -DXRT_FEATURE_OPENXR=ON
    -DXRT_FEATURE_COMPOSITOR_MAIN=ON -DXRT_FEATURE_COMPOSITOR_NULL=ON
    -DXRT_FEATURE_CLIENT_DEBUG_GUI=OFF -DXRT_FEATURE_WINDOW_PEEK=OFF -DXRT_FEATURE_STEAMVR_PLUGIN=OFF
    -DXRT_FEATURE_RENDERDOC=OFF -DXRT_FEATURE_TRACING=OFF -DXRT_FEATURE_SLAM=OFF -DXRT_FEATURE_COLOR_LOG=OFF
    -DXRT_OPENXR_INSTALL_ACTIVE_RUNTIME=OFF
    -DXRT_HAVE_VULKAN=ON -DXRT_HAVE_OPENGL=ON -DXRT_HAVE_OPENGL_GLX=ON
    -DXRT_HAVE_XCB=ON -DXRT_HAVE_XLIB=ON -DXRT_HAVE_XRANDR=ON -DXRT_HAVE_LIBUDEV=ON
)
for have in OPENGLES EGL SDL2 WAYLAND WAYLAND_DIRECT DBUS LIBBSD PERCETTO SYSTEMD SYSTEM_CJSON OPENCV \
    BASALT_SLAM KIMERA_SLAM BLUETOOTH FFMPEG GST HIDAPI JPEG LIBUSB LIBUVC ONNXRUNTIME REALSENSE; do
    options+=("-DXRT_HAVE_$have=OFF")
done
for driver in ANDROID ARDUINO DAYDREAM DEPTHAI EUROC HANDTRACKING TWRAP HDK HYDRA ILLIXR NS OHMD OPENGLOVES \
    PSMV PSVR QWERTY REALSENSE RIFT_S SURVIVE ULV2 VF VIVE WMR SIMULAVR; do
    options+=("-DXRT_BUILD_DRIVER_$driver=OFF")
done
options+=(-DXRT_BUILD_DRIVER_SIMULATED=ON -DXRT_BUILD_DRIVER_REMOTE=ON)

# The stamp: the hashes of the tarball and of the build's options.
stamp="$(sha256sum "$tarball" | cut -c1-64) $(printf '%s\n' "${options[@]}" | sha256sum | cut -c1-64)"
key="$(printf '%s' "$stamp" | sha256sum | cut -c1-16)"
cache="${RBL_MONADO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/reelbrawl/monado}"
dir="$cache/$key"
library="$dir/build/src/xrt/targets/openxr/libopenxr_monado.so"
own_manifest="$dir/openxr_monado.json"
mkdir -p "$cache"

write_manifest() {
    local out="$1"
    mkdir -p "$(dirname "$out")"
    cat >"$out.tmp" <<EOF
{
    "file_format_version": "1.0.0",
    "runtime": {
        "name": "Monado",
        "library_path": "$library"
    }
}
EOF
    mv -f "$out.tmp" "$out"
}

# One build at a time per cache (other checkouts on the machine share it).
exec 9>"$cache/lock"
flock 9
if [ ! -f "$dir/stamp" ] || [ "$(cat "$dir/stamp")" != "$stamp" ] || [ ! -f "$library" ]; then
    started=$(date +%s)
    echo "monado.sh: building $(basename "$tarball") in $dir" >&2
    # Builds of other stamps go once they are a day old (another checkout may still use a newer one).
    find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name "$key" -mmin +1440 -exec rm -rf {} +
    rm -rf "$dir"
    mkdir -p "$dir/src"
    tar -xJf "$tarball" -C "$dir/src" --strip-components=1
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # Same results whatever the cache folder is called.
        export CCACHE_BASEDIR="$dir"
        export CCACHE_NOHASHDIR=1
    fi
    if ! cmake -S "$dir/src" -B "$dir/build" -G Ninja "${options[@]}" "${launcher[@]}" >"$dir/configure.log" 2>&1; then
        tail -n 40 "$dir/configure.log" >&2
        echo "monado.sh: configuring Monado failed (log: $dir/configure.log)" >&2
        exit 1
    fi
    if ! cmake --build "$dir/build" --target openxr_monado -j "${RBL_JOBS:-4}" >"$dir/build.log" 2>&1; then
        tail -n 40 "$dir/build.log" >&2
        echo "monado.sh: building Monado failed (log: $dir/build.log)" >&2
        exit 1
    fi
    write_manifest "$own_manifest"
    echo "$stamp" >"$dir/stamp"
    echo "monado.sh: built in $(($(date +%s) - started)) s" >&2
fi
exec 9>&-

[ -n "$manifest_out" ] && write_manifest "$manifest_out"
[ "$print" = 1 ] && echo "$own_manifest"
exit 0
