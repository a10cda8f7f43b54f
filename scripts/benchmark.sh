#!/usr/bin/env bash
# Measures the console, streaming and start-up figures and prints them as a Markdown table.
# Figures only: nothing here passes or fails on a number.
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-bench}"
BUILD_TYPE=Release
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${APP_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
CONFIGURE_OPTIONS=(-DVANTREL_REQUIRE_BENCH=ON -DVANTREL_BUILD_BENCHMARKS=ON)
configure_and_build --target console-benchmark console-append-benchmark stream-generator startup-probe \
    startup-phases bare-window-probe hex-listing-benchmark image-check-benchmark serial-pool-benchmark \
    station-benchmark operator-view-benchmark passphrase-benchmark >/dev/null

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
MEGABYTES="${MEGABYTES:-50}"
RUNS="${RUNS:-15}"

echo "Machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB, $(uname -sr); Qt $(dpkg-query -W -f='${Version}' qt6-base-dev)"
echo "Command: scripts/benchmark.sh   Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
"$BUILD_DIR/benchmarks/console-benchmark" "$BUILD_DIR/benchmarks/stream-generator" "$MEGABYTES"
"$BUILD_DIR/benchmarks/hex-listing-benchmark"
"$BUILD_DIR/benchmarks/image-check-benchmark"
"$BUILD_DIR/benchmarks/serial-pool-benchmark"
echo
"$BUILD_DIR/benchmarks/passphrase-benchmark"
echo
"$BUILD_DIR/benchmarks/console-append-benchmark"
echo
"$BUILD_DIR/benchmarks/operator-view-benchmark"

# Start-up: process start until the window is ready, against a plain Qt window with a label and a
# button, alternating runs.
probe_home="$(mktemp -d)"
trap 'rm -rf "$probe_home"' EXIT
mkdir -p "$probe_home/bin" && printf '#!/bin/sh\nexit 0\n' > "$probe_home/bin/arduino-cli" && chmod +x "$probe_home/bin/arduino-cli"

time_until_ready() {
    local start end line
    start=$(date +%s%N)
    { read -r line; end=$(date +%s%N); } < <(HOME="$probe_home" "$1" 2>/dev/null)
    wait
    echo $(( (end - start) / 1000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

app_times=(); bare_times=()
for _ in $(seq "$RUNS"); do
    app_times+=("$(time_until_ready "$BUILD_DIR/benchmarks/startup-probe")")
    bare_times+=("$(time_until_ready "$BUILD_DIR/benchmarks/bare-window-probe")")
done
app_median=$(printf '%s\n' "${app_times[@]}" | median)
bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
awk -v app="$app_median" -v bare="$bare_median" -v runs="$RUNS" 'BEGIN {
    printf "| start-up to the ready state (median of %s) | %.1f ms |\n", runs, app / 1000
    printf "| plain Qt Widgets window with one label and one button (median of %s) | %.1f ms |\n", runs, bare / 1000
    printf "| ratio start-up / that window (goal ≤ 1.15) | %.2f |\n", app / bare
}'
HOME="$probe_home" "$BUILD_DIR/benchmarks/startup-phases" 2>/dev/null

# Several simulated boards flashed at once: through the window against the same uploads from a shell.
echo
"$BUILD_DIR/bench/measure/station-benchmark"
