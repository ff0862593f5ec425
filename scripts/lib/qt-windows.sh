# Qt for 64-bit Windows, built once from Debian's own qt6-base source package of exactly the host's
# Qt version and kept in a cache folder. Sourced after setup.sh; EnsureQtForWindows sets QtWindows
# to the installed prefix. Run directly, it builds (or finds) that Qt and prints its prefix.
set -euo pipefail
if [ -z "${ProjectRoot:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
fi

QtWindowsPackages=(dpkg-dev g++-mingw-w64-x86-64-posix cmake ninja-build perl qt6-base-dev qt6-base-dev-tools)

# What this Qt is: the modules and plugins BankSift loads, every third-party library bundled, and
# no module it does not use. Changing a line here makes a new cache folder.
QtWindowsOptions=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=x86_64
    -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
    -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres
    -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_glib=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_testlib=ON
    -DFEATURE_widgets=ON
    -DFEATURE_style_windowsvista=ON
    -DFEATURE_freetype=ON
    -DFEATURE_harfbuzz=ON
    -DFEATURE_png=ON
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_libb2=OFF
    # Debian's source leaves out the tablet header.
    -DFEATURE_tabletevent=OFF
    # The windows platform plugin of 6.4 needs OpenGL (dynamic: no OpenGL library is linked), and
    # Gui keeps the DirectWrite font database only with Direct2D on; the direct2d platform plugin,
    # which only Direct2D 1.1 builds, is not used.
    -DFEATURE_opengl=ON
    -DFEATURE_direct2d=ON
    -DFEATURE_direct2d1_1=OFF
    # Widgets and documents BankSift has none of. QToolBar, QMainWindow and QInputDialog stay:
    # Widgets' compatibility source and the vista style include their headers in any case.
    -DFEATURE_graphicsview=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_calendarwidget=OFF
    -DFEATURE_datetimeedit=OFF
    -DFEATURE_dockwidget=OFF
    -DFEATURE_statusbar=OFF
    -DFEATURE_wizard=OFF
    -DFEATURE_fontdialog=OFF
    -DFEATURE_colordialog=OFF
    -DFEATURE_fontcombobox=OFF
    -DFEATURE_columnview=OFF
    -DFEATURE_tablewidget=OFF
    -DFEATURE_treewidget=OFF
    -DFEATURE_undoview=OFF
    -DFEATURE_keysequenceedit=OFF
    -DFEATURE_lcdnumber=OFF
    -DFEATURE_dial=OFF
    -DFEATURE_splashscreen=OFF
    -DFEATURE_syntaxhighlighter=OFF
    -DFEATURE_textbrowser=OFF
    -DFEATURE_toolbox=OFF
    -DFEATURE_errormessage=OFF
    -DFEATURE_style_stylesheet=OFF
    -DFEATURE_pdf=OFF
    -DFEATURE_textodfwriter=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_movie=OFF
    -DFEATURE_undocommand=OFF
    -DFEATURE_undostack=OFF
    -DFEATURE_undogroup=OFF
    -DFEATURE_systemtrayicon=OFF
)

# The cache's root: BANKSIFT_CACHE, else the user's cache folder.
QtCacheRoot() {
    echo "${BANKSIFT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/banksift}"
}

# Writes deb-src entries for every deb entry of the machine's own apt sources into folder $1.
WriteSourceEntries() {
    local folder=$1 file
    mkdir -p "$folder/sources.list.d"
    : >"$folder/sources.list"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$folder/sources.list.d/$(basename "$file")"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$file" ] || continue
        sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$file" >>"$folder/sources.list"
    done
}

# Downloads, checks and unpacks source package $1 version $2 into the current folder, with an apt
# state of its own, so the system's apt configuration, lists and caches stay as they are.
FetchSourcePackage() {
    local package=$1 version=$2 aptState
    aptState=$(pwd)/apt
    mkdir -p "$aptState/lists/partial" "$aptState/cache/archives/partial"
    WriteSourceEntries "$aptState"
    local aptOptions=(
        -o Dir::Etc::SourceList="$aptState/sources.list"
        -o Dir::Etc::SourceParts="$aptState/sources.list.d"
        -o Dir::State::Lists="$aptState/lists"
        -o Dir::Cache="$aptState/cache"
        -o APT::Sandbox::User="$(id -un)"
        -qq
    )
    if ! { apt-get "${aptOptions[@]}" update &&
        apt-get "${aptOptions[@]}" source "$package=$version"; } >fetch.log 2>&1; then
        cat fetch.log >&2
        echo "Fetching the $package $version source package failed" >&2
        return 1
    fi
}

# Sets QtWindows to the prefix of a finished Qt for Windows, building it first when none is cached.
EnsureQtForWindows() {
    EnsurePackages "${QtWindowsPackages[@]}"
    local package version compiler key cacheRoot
    package=$(dpkg-query -W -f='${source:Package}' qt6-base-dev)
    version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
    compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
    key=$(printf '%s\n' "$package $version" "mingw $compiler" "${QtWindowsOptions[@]}" | sha256sum | cut -c1-12)
    cacheRoot=$(QtCacheRoot)
    QtWindows="$cacheRoot/qt-$version-win64-$key"
    # Only a folder with the stamp is finished: the stamp is written last, before the rename.
    [ -f "$QtWindows/banksift-qt.stamp" ] && return 0

    mkdir -p "$cacheRoot"
    exec {lock}>"$cacheRoot/qt-win64.lock"
    flock "$lock"
    if [ -f "$QtWindows/banksift-qt.stamp" ]; then
        exec {lock}>&-
        return 0
    fi
    rm -rf "$QtWindows"

    local cores=${Jobs:-$(nproc)} work
    echo "Building Qt $version for Windows (Core, Gui, Widgets, Test as DLLs) into $QtWindows:" \
        "once, about $((2 + 45 / cores)) minutes on $cores cores"
    work=$(mktemp -d "$cacheRoot/qt-build.XXXXXX")
    (
        cd "$work"
        FetchSourcePackage "$package" "$version" || exit 1
        local source
        source=$(find . -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
        local multiarch
        multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
        if ! cmake -S "$source" -B build -G Ninja "${QtWindowsOptions[@]}" \
            -DCMAKE_INSTALL_PREFIX="$QtWindows" -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" >configure.log 2>&1; then
            tail -n 40 configure.log >&2
            echo "Configuring Qt for Windows failed; the whole log: $work/configure.log" >&2
            exit 1
        fi
        if ! cmake --build build --parallel "$cores" >build.log 2>&1; then
            grep -B2 -A12 -m5 'FAILED\|error:' build.log >&2 || tail -n 40 build.log >&2
            echo "Building Qt for Windows failed; the whole log: $work/build.log" >&2
            exit 1
        fi
        local partial="$QtWindows.partial"
        rm -rf "$partial"
        cmake --install build --prefix "$partial" >/dev/null
        # The licence texts go with the DLLs, with the exact source package they came from.
        mkdir -p "$partial/licenses"
        cp -r "$source/LICENSES/." "$partial/licenses/"
        cp "$source/debian/copyright" "$partial/licenses/debian-copyright"
        echo "$package $version" >"$partial/licenses/SOURCE-PACKAGE"
        printf '%s\n' "$package $version" "mingw $compiler" "${QtWindowsOptions[@]}" >"$partial/banksift-qt.stamp"
        mv "$partial" "$QtWindows"
    )
    rm -rf "$work"
    exec {lock}>&-
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    EnsureQtForWindows
    echo "$QtWindows"
fi
