#!/usr/bin/env bash
# Prints upload times (application vs. stand-in from a shell) and the simulated board's CPU use.
#   bench/measure.sh            five repetitions
#   BENCH_REPETITIONS=9 bench/measure.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
ensure_packages "${APP_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
CONFIGURE_OPTIONS=(-DVANTREL_BUILD_BENCHMARKS=ON)
configure_and_build --target bench-measure
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$BUILD_DIR/bench/measure/bench-measure"
