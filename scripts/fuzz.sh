#!/usr/bin/env bash
# Runs the fuzz targets for longer than the test command does: each for SECONDS (default 60), or only
# the targets named, e.g. `scripts/fuzz.sh 600 line_framer`. What each finds new is kept in
# $BUILD_DIR/fuzz/corpus/NAME for the next run (the committed seeds in fuzz/corpus/ are only read); an
# input that breaks a target is saved as $BUILD_DIR/fuzz/artifacts/NAME-crash-... and the script fails.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

SECONDS_EACH="${1:-60}"
shift || true
[[ "$SECONDS_EACH" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [seconds] [target...]" >&2; exit 2; }

ensure_packages "${APP_PACKAGES[@]}" "${CHECK_PACKAGES[@]}"
build_fuzz_targets

FUZZ_BUILD="$BUILD_DIR/fuzz"
if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(find "$FUZZ_BUILD/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x \
        -printf '%f\n' | sed 's/^fuzz_//' | sort)
fi

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$FUZZ_BUILD/artifacts"
for target in "${targets[@]}"; do
    executable="$FUZZ_BUILD/fuzz/fuzz_$target"
    [ -x "$executable" ] || { echo "No fuzz target '$target' in $FUZZ_BUILD/fuzz." >&2; exit 2; }
    mkdir -p "$FUZZ_BUILD/corpus/$target"
    echo "== fuzzing $target for $SECONDS_EACH s"
    "$executable" -max_total_time="$SECONDS_EACH" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$FUZZ_BUILD/artifacts/$target-" \
        "$FUZZ_BUILD/corpus/$target" "$REPO_ROOT/fuzz/corpus/$target"
done
