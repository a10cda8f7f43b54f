#!/usr/bin/env bash
# Builds the Debian package vantrel-firmware-uploader_<version>_<architecture>.deb with CPack, in a
# Release build folder of its own (build-package/, or PACKAGE_BUILD_DIR) that holds the application
# only. The last line printed is the package's path.
PACKAGE_BUILD_DIR="${PACKAGE_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-package}"
# Not BUILD_DIR: that may name the test build, whose configuration this would change.
BUILD_DIR="$PACKAGE_BUILD_DIR"
BUILD_TYPE=Release
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${APP_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
CONFIGURE_OPTIONS=(-DVANTREL_BUILD_TESTS=OFF)
configure_and_build

rm -f "$BUILD_DIR"/vantrel-firmware-uploader_*.deb
if ! (cd "$BUILD_DIR" && cpack -G DEB) >"$BUILD_DIR/cpack.log" 2>&1; then
    cat "$BUILD_DIR/cpack.log" >&2
    echo "Building the package failed (log: $BUILD_DIR/cpack.log)." >&2
    exit 1
fi
packages=("$BUILD_DIR"/vantrel-firmware-uploader_*.deb)
if [ "${#packages[@]}" -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    echo "CPack did not leave exactly one package in $BUILD_DIR (log: $BUILD_DIR/cpack.log)." >&2
    exit 1
fi
echo "${packages[0]}"
