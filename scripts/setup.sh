# Sourced by the scripts here: installs what the build needs and configures the build folder.
# Packages come from Debian; as root they are installed, otherwise the exact command is printed.

set -euo pipefail

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$REPO_ROOT/build}"
CONFIGURE_OPTIONS=()

# The application and its tests (libqt6svg6: the plugin that draws the SVG window icon; nothing links it;
# qt6-l10n-tools: lrelease, which compiles the English translation that gives counts their plural;
# libxlsxwriter-dev, found through pkg-config: the upload record's spreadsheet export; zlib1g-dev: the
# tests read that export back).
APP_PACKAGES=(g++ cmake make qt6-base-dev libgl-dev fonts-dejavu-core libqt6svg6 qt6-l10n-tools
    pkg-config libxlsxwriter-dev zlib1g-dev
    # The operator view's pass and failure sounds (QSoundEffect).
    qt6-multimedia-dev
    # The boot check after an upload reads the board's serial port.
    qt6-serialport-dev
    # A production job's engineer passphrase is kept as an Argon2id hash.
    libsodium-dev
    # Qt SQL's PostgreSQL driver, through which stations send their records to the fleet store; and the
    # real server the fleet store's tests run against, a throwaway cluster per test run (see
    # scripts/test-cluster.sh).
    libqt6sql6-psql postgresql)
# The hardware-free bench: simulated Mega 2560, its bootloader, real avrdude, the test firmware's compiler.
BENCH_PACKAGES=(libsimavr-dev libelf-dev pkg-config simavr arduino-core-avr avrdude gcc-avr avr-libc binutils-avr)
# The Debian package and its check: CPack's DEB generator uses dpkg-shlibdeps (dpkg-dev) and file;
# the desktop entry and the AppStream metadata are validated with their own tools.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream)
# The sanitizer and fuzzing passes of the full test command (--full): g++ brings its own sanitizer
# runtimes; the fuzz targets need clang, whose libFuzzer and runtimes Debian packages apart.
CHECK_PACKAGES=(clang libclang-rt-dev)

missing_packages() {
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            printf '%s\n' "$package"
        fi
    done
}

ensure_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ "${#missing[@]}" -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]} ..."
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Extra configure options come in CONFIGURE_OPTIONS (an array); the configure step's own output is
# kept in the build folder and shown only when it fails.
configure_and_build() {
    mkdir -p "$BUILD_DIR"
    if ! cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
        "${CONFIGURE_OPTIONS[@]}" >"$BUILD_DIR/configure.log" 2>&1; then
        cat "$BUILD_DIR/configure.log" >&2
        echo "Configuring the build failed (log: $BUILD_DIR/configure.log)." >&2
        exit 1
    fi
    cmake --build "$BUILD_DIR" --parallel "$(nproc)" "$@"
}

# configure_and_build_sanitized FOLDER FLAGS [build arguments]: a build of its own in FOLDER whose C++ code
# and tests are compiled with the sanitizer FLAGS (VANTREL_SANITIZER_FLAGS in CMakeLists.txt), besides
# CONFIGURE_OPTIONS. It keeps assertions and is optimised a little, so the slowed-down suite stays short;
# line tables (-g1) are all a sanitizer's report needs, and they build faster than full debug data.
configure_and_build_sanitized() {
    local folder="$1" flags="$2"
    shift 2
    (
        BUILD_DIR="$folder"
        BUILD_TYPE=Debug
        CONFIGURE_OPTIONS+=("-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DVANTREL_SANITIZER_FLAGS=$flags")
        configure_and_build "$@"
    )
}

# The fuzz targets, built with clang in $BUILD_DIR/fuzz: the model instrumented for libFuzzer and
# checked by AddressSanitizer and UndefinedBehaviorSanitizer; nothing else of the project is built there.
build_fuzz_targets() {
    # Without precompiled headers: the fuzz build is small, and clang's headers would be built for it alone.
    CONFIGURE_OPTIONS=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_FUZZ=ON
        -DVANTREL_BUILD_TESTS=OFF -DVANTREL_PRECOMPILE_HEADERS=OFF)
    configure_and_build_sanitized "$BUILD_DIR/fuzz" \
        "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" --target vantrel_fuzz_targets
}
