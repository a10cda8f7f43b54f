#!/usr/bin/env bash
# Where a build's time goes: builds the normal pass's configuration from scratch in build-profile/ (or
# BUILD_DIR), timing moc, every translation unit and every link, and prints the totals and the slowest
# units. Arguments are extra configure options (e.g. -DVANTREL_BUILD_BENCHMARKS=ON). CPU seconds (user
# plus system) are the figure to compare: other builds on the machine inflate wall time, not CPU time.
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-profile}"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${APP_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
rm -rf "$BUILD_DIR"
mkdir -p "$BUILD_DIR"
steps="$BUILD_DIR/steps.log"
launcher="$REPO_ROOT/scripts/timed-step.sh;$steps"
# The moc runs are timed apart from the compiles: without origin dependencies, a target's moc step no
# longer waits for the libraries the target links.
CONFIGURE_OPTIONS=(-DVANTREL_REQUIRE_BENCH=ON -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF
    "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" "-DCMAKE_C_COMPILER_LAUNCHER=$launcher"
    "-DCMAKE_CXX_LINKER_LAUNCHER=$launcher" "-DCMAKE_C_LINKER_LAUNCHER=$launcher" "$@")

TIMEFORMAT='%U %S %R'
# timed WHAT COMMAND...: runs the command with its output in the build folder, then prints "WHAT CPU WALL".
timed() {
    local what="$1" times
    shift
    times="$({ time "$@" >>"$BUILD_DIR/profile-output.log" 2>&1; } 2>&1)" || {
        tail -n 30 "$BUILD_DIR/profile-output.log" >&2
        echo "Build failed (log: $BUILD_DIR/profile-output.log)." >&2
        exit 1
    }
    awk -v what="$what" '{ printf "%s %.1f %.1f\n", what, $1 + $2, $3 }' <<<"$times"
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
configure="$(timed configure configure_and_build --target help)"
mapfile -t autogen < <(cmake --build "$BUILD_DIR" --target help | sed -n 's/^\.\.\. \(.*_autogen\)$/\1/p')
moc="$(timed moc cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${autogen[@]}")"
# A moc step may wait for libraries it needs built first; their compiles are counted as compiles.
touch "$steps"
moc_steps="$(wc -l <"$steps")"
rest="$(timed rest cmake --build "$BUILD_DIR" --parallel "$(nproc)")"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

awk -v configure="$configure" -v moc="$moc" -v rest="$rest" -v autogen="${#autogen[@]}" \
    -v moc_steps="$moc_steps" -v before="$load_before" -v after="$load_after" '
    function field(line, n) { split(line, f, " "); return f[n] }
    {
        if ($3 ~ /\.o$/) { units++; compile += $1; if ($3 ~ /mocs_compilation/) { mocs++; mocs_cpu += $1 } }
        else { links++; link += $1 }
        if (NR <= moc_steps) in_moc += $1
    }
    END {
        total = field(configure, 2) + field(moc, 2) + field(rest, 2)
        moc_cpu = field(moc, 2) - in_moc
        wall = field(configure, 3) + field(moc, 3) + field(rest, 3)
        printf "load average (1, 5, 15 min) before: %s; after: %s\n", before, after
        printf "| step | count | CPU s | share |\n|---|---|---|---|\n"
        printf "| configure | | %.1f | %.0f %% |\n", field(configure, 2), 100 * field(configure, 2) / total
        printf "| moc (AUTOMOC, with make checking each target) | %d targets | %.1f | %.0f %% |\n", autogen, moc_cpu, 100 * moc_cpu / total
        printf "| compiling | %d units | %.1f | %.0f %% |\n", units, compile, 100 * compile / total
        printf "| of it: the moc output (mocs_compilation.cpp) | %d units | %.1f | |\n", mocs, mocs_cpu
        printf "| linking | %d programs | %.1f | %.0f %% |\n", links, link, 100 * link / total
        other = field(moc, 2) + field(rest, 2) - moc_cpu - compile - link
        printf "| the rest (archives, test firmware, resources, make) | | %.1f | %.0f %% |\n", other, 100 * other / total
        printf "| **whole build** | | **%.1f** | wall %.1f s |\n", total, wall
    }' "$BUILD_DIR/steps.log"
echo
echo "Slowest translation units and links (CPU s, wall s, output):"
sort -rn "$BUILD_DIR/steps.log" | head -n "${SHOW:-20}"
