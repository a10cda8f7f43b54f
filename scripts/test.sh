#!/usr/bin/env bash
# Builds Vantrel Firmware Uploader and runs every test; exits non-zero when any fails.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${APP_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
# The end-to-end tests need the bench: configuring fails, saying what is missing, without it.
CONFIGURE_OPTIONS=(-DVANTREL_REQUIRE_BENCH=ON)
configure_and_build

# Widget tests draw on Qt's offscreen platform; no display is needed.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "$@"
