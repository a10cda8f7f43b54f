#!/usr/bin/env bash
# Builds Vantrel Firmware Uploader, builds and checks its Debian package, and runs every test; exits
# non-zero when any of it fails.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${APP_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
# The end-to-end tests need the bench: configuring fails, saying what is missing, without it.
CONFIGURE_OPTIONS=(-DVANTREL_REQUIRE_BENCH=ON)
configure_and_build

# The package is built in a Release build folder of its own (build-package/) and checked as
# installed. Its verdict counts after the tests have run, so a broken package hides no test result.
package_status=0
"$REPO_ROOT/scripts/check-package.sh" || package_status=$?

# Widget tests draw on Qt's offscreen platform; no display is needed.
export QT_QPA_PLATFORM=offscreen
test_status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "$@" || test_status=$?

if [ "$package_status" -ne 0 ]; then
    echo "The package check failed (see its lines above)." >&2
    exit "$package_status"
fi
exit "$test_status"
