# Shared set-up of scripts/run and scripts/test: packages, configure, build.
set -euo pipefail

ProjectRoot=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
Jobs=${BANKSIFT_JOBS:-$(nproc 2>/dev/null || echo 2)}

# What building BankSift needs on Debian 12.
BuildPackages=(g++ cmake ninja-build qt6-base-dev fonts-dejavu-core scdoc python3 unicode-data)
# What the tests, the benchmark and the package check need besides; the Windows build of the scan
# tests needs the cross compiler and wine to run them.
TestPackages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool dpkg-dev file desktop-file-utils appstream shared-mime-info git clang-tidy
              lintian man-db bash-completion
              clang-format python3 g++-mingw-w64-x86-64-posix wine64)
# The Windows build and its tests under wine: GoogleTest's sources, the cross compiler, wine, and
# for the end-to-end run a display, keys, the clipboard and a screenshot; the window tests take
# their fonts from the host.
WindowsPackages=(libgtest-dev fonts-dejavu-core g++-mingw-w64-x86-64-posix wine64 xvfb xauth xdotool xclip x11-apps netpbm unzip nsis)

EnsurePackages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local asRoot=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Needs these packages, and sudo to install them: ${missing[*]}" >&2
            exit 1
        fi
        asRoot=(sudo)
    fi
    echo "Installing ${missing[*]}"
    "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# BuildFolder [cmake options...]: configures once, then builds incrementally.
Build() {
    local folder="$ProjectRoot/$1"
    shift
    cmake -S "$ProjectRoot" -B "$folder" -G Ninja "$@" >/dev/null
    cmake --build "$folder" --parallel "$Jobs"
}

# Configures and builds build-windows: the whole program for 64-bit Windows, with the Qt that
# EnsureQtForWindows (scripts/lib/qt-windows.sh) found; warnings are errors in CI.
BuildWindows() {
    local strict=OFF
    [ -n "${CI:-}" ] && strict=ON
    Build build-windows -DCMAKE_TOOLCHAIN_FILE="$ProjectRoot/cmake/mingw-w64.cmake" \
        -DBANKSIFT_QT_WINDOWS="$QtWindows" -DBANKSIFT_WINDOW=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBANKSIFT_WERROR="$strict"
}
