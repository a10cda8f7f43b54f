#!/usr/bin/env bash
# The test command.
#   scripts/test.sh [ctest arguments]          the quick round: builds Vantrel Firmware Uploader and runs
#                                              every test (model, window, bench and end-to-end), nothing else
#   scripts/test.sh --full [ctest arguments]   what every landing proves (.ci/run): the quick round with the
#                                              benchmarks built too, the Debian package built and checked, the
#                                              whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
#                                              the threaded tests under ThreadSanitizer, and a bounded run of
#                                              each fuzz target
# Each pass builds in a folder of its own ($BUILD_DIR, build-package/, $BUILD_DIR/asan, $BUILD_DIR/tsan,
# $BUILD_DIR/fuzz) and ends with a line of its own; every pass runs even when an earlier one failed, and
# the command exits non-zero when any did. Arguments go to the normal pass's ctest (e.g. -R
# tst_line_framer); PASSES picks passes by name (normal package asan tsan fuzz), with or without --full.
# Only the Debian packages of the passes that run are installed.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

FULL=0
if [ "${1:-}" = --full ]; then
    FULL=1
    shift
fi
if [ "$FULL" -eq 1 ]; then
    PASSES="${PASSES:-normal package asan tsan fuzz}"
else
    PASSES="${PASSES:-normal}"
fi
SANITIZERS="$REPO_ROOT/sanitizers"
# The tests whose work crosses threads: folder listing, the tool's presence check and the installers,
# image checks (the chosen image's reading by the station's guard, the inspection, and an upload's check
# before its run), runs, the upload record's writes (one at a time on the pool), serial numbers (reserved
# by boards at once, patched and settled on workers), the window, which does all of these through the
# same code, production jobs (read, hashed and saved on the pool), and the fleet store, whose sender has a
# thread of its own.
THREADED_TESTS=(tst_firmware_folder tst_image_inspection tst_chosen_image_read tst_firmware_upload
    tst_tool_installer tst_core_installer tst_process_run tst_logged_tool_run tst_shell_launcher
    tst_board_detection tst_upload_record_log tst_serial_pool tst_upload_job tst_main_window
    tst_station_job tst_job_window tst_fleet_store)

# Widget tests draw on Qt's offscreen platform; no display is needed.
export QT_QPA_PLATFORM=offscreen

# run_ctest FOLDER LOG [ctest arguments]: the tests of one build, their output kept for the pass's line.
# CTEST_PREFIX, when set, is a command the tests run under.
run_ctest() {
    local folder="$1" log="$2"
    shift 2
    ${CTEST_PREFIX:-} ctest --test-dir "$folder" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log"
    return "${PIPESTATUS[0]}"
}

# "suppressions=FILE:" for a sanitizer whose suppressions file exists (see sanitizers/).
suppressions() {
    [ -f "$SANITIZERS/$1.supp" ] && printf 'suppressions=%s:' "$SANITIZERS/$1.supp" || true
}

normal_pass() {
    "$REPO_ROOT/scripts/check-layers.sh"
    # The end-to-end tests need the bench: configuring fails, saying what is missing, without it. The
    # benchmarks test nothing; the full run builds them so that every landing proves they still build.
    CONFIGURE_OPTIONS=(-DVANTREL_REQUIRE_BENCH=ON "-DVANTREL_BUILD_BENCHMARKS=$([ "$FULL" -eq 1 ] && echo ON || echo OFF)")
    configure_and_build
    # Most tests wait on the processes they start rather than on the CPU, so twice as many run at once
    # as there are cores: the suite takes a quarter of its one-at-a-time time.
    run_ctest "$BUILD_DIR" "$BUILD_DIR/ctest.log" --parallel "$(( $(nproc) * 2 ))" "$@"
}

# The package is built in a Release build folder of its own (build-package/) and checked as installed.
package_pass() {
    mkdir -p "$BUILD_DIR"
    "$REPO_ROOT/scripts/check-package.sh" 2>&1 | tee "$BUILD_DIR/package-check.log"
    return "${PIPESTATUS[0]}"
}

# Every test, the window and end-to-end tests included, with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer; the first finding ends the test that made it.
asan_pass() {
    local folder="$BUILD_DIR/asan"
    CONFIGURE_OPTIONS=(-DVANTREL_REQUIRE_BENCH=ON)
    configure_and_build_sanitized "$folder" "-fsanitize=address,undefined -fno-sanitize-recover=undefined"
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
    export LSAN_OPTIONS="$(suppressions lsan)print_suppressions=0"
    export UBSAN_OPTIONS="$(suppressions ubsan)print_stacktrace=1:halt_on_error=1"
    run_ctest "$folder" "$folder/ctest.log"
}

# The threaded tests with ThreadSanitizer. Its shadow memory wants a fixed address layout, which the
# kernel's address randomisation may not leave room for; the tests run without it (setarch -R). Debian's
# Qt is not instrumented: its own reads and writes are left out (ignore_noninstrumented_modules, as the
# sanitizer does for system libraries on macOS), and the handovers it locks where the sanitizer cannot
# see are listed, each with its reason, in sanitizers/tsan.supp.
tsan_pass() {
    local folder="$BUILD_DIR/tsan"
    CONFIGURE_OPTIONS=()
    configure_and_build_sanitized "$folder" "-fsanitize=thread" --target "${THREADED_TESTS[@]}"
    # die_after_fork=0: the window tests start tool runs (the hot-plug watch among them) from a process
    # that already has threads; the forked child only sets up its session and executes the tool, and the
    # sanitizer would otherwise kill it for what Qt's child side does before that.
    export TSAN_OPTIONS="$(suppressions tsan)print_suppressions=0:halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0"
    local pattern
    pattern="^($(IFS='|'; echo "${THREADED_TESTS[*]}"))\$"
    CTEST_PREFIX="setarch $(uname -m) -R" run_ctest "$folder" "$folder/ctest.log" --tests-regex "$pattern" \
        --no-tests=error
}

# Each fuzz target for a fixed number of inputs from a fixed seed (scripts/fuzz.sh runs them longer).
fuzz_pass() {
    build_fuzz_targets
    export ASAN_OPTIONS="detect_leaks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_ctest "$BUILD_DIR/fuzz" "$BUILD_DIR/fuzz/ctest.log" --tests-regex '^fuzz_' --parallel "$(nproc)" \
        --no-tests=error
}

declare -A TITLES=([normal]="normal build" [package]="Debian package" [asan]="address+undefined sanitizers"
    [tsan]="thread sanitizer" [fuzz]="fuzzing")
declare -A LOGS=([normal]="$BUILD_DIR/ctest.log" [package]="$BUILD_DIR/package-check.log"
    [asan]="$BUILD_DIR/asan/ctest.log" [tsan]="$BUILD_DIR/tsan/ctest.log" [fuzz]="$BUILD_DIR/fuzz/ctest.log")

# The verdict line a pass's log ends with: ctest's "100% tests passed, 0 tests failed out of 37", or the
# package check's "Package check: all 15 checks passed."
pass_summary() {
    local log="$1"
    [ -f "$log" ] || { echo "did not build"; return; }
    grep -E '^[0-9]+% tests passed|^Package check' "$log" | tail -n 1 | grep . || echo "did not finish"
}

# The Debian packages each pass needs; the quick round installs no clang.
declare -A PASS_PACKAGES=([normal]="${APP_PACKAGES[*]} ${BENCH_PACKAGES[*]}"
    [package]="${APP_PACKAGES[*]} ${PACKAGE_PACKAGES[*]}" [asan]="${APP_PACKAGES[*]} ${BENCH_PACKAGES[*]}"
    [tsan]="${APP_PACKAGES[*]}" [fuzz]="${APP_PACKAGES[*]} ${CHECK_PACKAGES[*]}")

packages=()
for pass in $PASSES; do
    [ -n "${TITLES[$pass]:-}" ] || { echo "Unknown pass '$pass' (known: ${!TITLES[*]})." >&2; exit 2; }
    read -ra pass_packages <<<"${PASS_PACKAGES[$pass]}"
    packages+=("${pass_packages[@]}")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
ensure_packages "${packages[@]}"
# The fleet store's tests run against a real PostgreSQL server: one throwaway cluster for the whole run,
# in a folder of its own, ended and removed however the run ends. Each test makes its own database in it.
if [[ " $PASSES " =~ \ (normal|asan|tsan)\  ]]; then
    TEST_CLUSTER="$(mktemp -d "${TMPDIR:-/tmp}/vantrel-test-cluster.XXXXXX")"
    # The clusters tests make of their own (to stop and start them) live under it too, so one that an
    # interrupted test left running is ended here as well.
    export VANTREL_TEST_CLUSTER_ROOT="$TEST_CLUSTER/own"
    mkdir -p -m 0755 "$VANTREL_TEST_CLUSTER_ROOT"
    stop_test_cluster() {
        local own
        for own in "$VANTREL_TEST_CLUSTER_ROOT"/*/; do
            [ -f "$own/data/postmaster.pid" ] && "$REPO_ROOT/scripts/test-cluster.sh" stop "${own%/}" 2>/dev/null || true
        done
        "$REPO_ROOT/scripts/test-cluster.sh" stop "$TEST_CLUSTER" 2>/dev/null || true
        rm -rf "$TEST_CLUSTER"
    }
    trap stop_test_cluster EXIT
    trap 'exit 130' INT TERM
    while IFS= read -r setting; do
        export "${setting?}"
    done < <("$REPO_ROOT/scripts/test-cluster.sh" start "$TEST_CLUSTER")
    [ -n "${VANTREL_TEST_PG_HOST:-}" ] ||
        echo "The PostgreSQL test cluster did not start: the fleet store's tests will fail." >&2
    # The tests that need a cluster of their own (one they stop and start) make it with the same script.
    export VANTREL_TEST_CLUSTER_SCRIPT="$REPO_ROOT/scripts/test-cluster.sh"
    echo "== PostgreSQL test cluster in $TEST_CLUSTER"
fi
REPORT=()
FAILED=0
for pass in $PASSES; do
    echo "== ${TITLES[$pass]}: building and testing"
    rm -f "${LOGS[$pass]}"
    started=$SECONDS
    set +e
    (
        set -e
        if [ "$pass" = normal ]; then normal_pass "$@"; else "${pass}_pass"; fi
    )
    status=$?
    set -e
    took="$(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
    summary="$(pass_summary "${LOGS[$pass]}")"
    if [ "$status" -eq 0 ]; then
        REPORT+=("== ${TITLES[$pass]}: $summary ($took)")
    else
        REPORT+=("== ${TITLES[$pass]}: FAILED: $summary ($took)")
        FAILED=1
    fi
    echo "${REPORT[-1]}"
done

echo
printf '%s\n' "${REPORT[@]}"
if [ "$FULL" -eq 0 ] && [ "$PASSES" = normal ]; then
    echo "(The package, sanitizer and fuzzing passes run with scripts/test.sh --full, as on every landing.)"
fi
exit "$FAILED"
