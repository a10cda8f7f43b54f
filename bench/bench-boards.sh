# Sourced by scripts that run a bench by hand (scripts/demo.sh): plugs simulated Mega 2560 boards in and
# out while the stand-in arduino-cli runs, the way the tests' BenchHome does.
#
# Before use, set:
#   BENCH_SIM_MEGA     the sim-mega executable
#   BENCH_DATA_DIR     the stand-in's data folder (the bench user's ~/.arduino15)
#   BENCH_DEVICE_DIR   where the boards' ports appear (board N is cu.usbmodem{N}101 there)
#   BENCH_FLASH_DIR    where each board keeps its flash between plug-ins
#
# Simulators end with the shell that started them, so call these functions in that shell, never in a
# command substitution or pipeline.

declare -A BENCH_BOARD_PIDS=()

# Board N's USB serial number: twenty hex digits like a genuine Mega's (the tests use the same ones).
bench_serial_number() {
    printf '8573531393235%07X' "$1"
}

bench_port_file() {
    printf '%s/bench-ports/board-%s.port' "$BENCH_DATA_DIR" "$1"
}

# bench_plug N: starts board N and waits (up to 10 s) until its port is there.
bench_plug() {
    local number="$1"
    [[ "$number" =~ ^[1-9][0-9]?$ ]] || { echo "bench: boards are numbered 1 to 99" >&2; return 1; }
    if [ -n "${BENCH_BOARD_PIDS[$number]-}" ] && kill -0 "${BENCH_BOARD_PIDS[$number]}" 2>/dev/null; then
        echo "bench: board $number is already plugged in" >&2
        return 1
    fi
    local port_file
    port_file="$(bench_port_file "$number")"
    mkdir -p "$BENCH_DATA_DIR/bench-ports" "$BENCH_DEVICE_DIR" "$BENCH_FLASH_DIR"
    rm -f "$port_file"
    # The identity first, so the stand-in never sees the port without it.
    printf '0x2341 0x0042 %s\n' "$(bench_serial_number "$number")" >"${port_file%.port}.usb"
    "$BENCH_SIM_MEGA" --flash "$BENCH_FLASH_DIR/mega2560-flash-$number.bin" \
        --link "$BENCH_DEVICE_DIR/cu.usbmodem${number}101" --port-file "$port_file" >/dev/null &
    BENCH_BOARD_PIDS[$number]=$!
    local _
    for _ in $(seq 100); do
        [ -s "$port_file" ] && return 0
        kill -0 "${BENCH_BOARD_PIDS[$number]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "bench: board $number did not come up" >&2
    bench_unplug "$number"
    return 1
}

# bench_unplug N: ends board N's simulator, as pulling its cable would; its flash is kept.
bench_unplug() {
    local number="$1" pid="${BENCH_BOARD_PIDS[$1]-}"
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        unset "BENCH_BOARD_PIDS[$number]"
    fi
    local port_file
    port_file="$(bench_port_file "$number")"
    rm -f "$port_file" "${port_file%.port}.usb"
}

bench_unplug_all() {
    local number
    for number in "${!BENCH_BOARD_PIDS[@]}"; do
        bench_unplug "$number"
    done
}

# Prints "N port serial-number" for every board plugged in now.
bench_boards() {
    local number port
    for number in $(printf '%s\n' "${!BENCH_BOARD_PIDS[@]}" | sort -n); do
        port="$(head -n 1 "$(bench_port_file "$number")" 2>/dev/null || true)"
        printf '%s %s %s\n' "$number" "${port:-(starting)}" "$(bench_serial_number "$number")"
    done
}
