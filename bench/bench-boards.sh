# Sourced by scripts that run a bench by hand (scripts/demo.sh): plugs simulated Mega 2560 boards in and
# out while the stand-in arduino-cli runs, the way the tests' BenchHome does.
#
# Before use, set:
#   BENCH_SIM_MEGA     the sim-mega executable
#   BENCH_DATA_DIR     the stand-in's data folder (the bench user's ~/.arduino15)
#   BENCH_DEVICE_DIR   where the boards' ports appear (board N is cu.usbmodem{N}101 there)
#   BENCH_FLASH_DIR    where each board keeps its flash between plug-ins
# and, for boards that tell their slots, optionally:
#   BENCH_SYS_DIR      a sysfs-like tree (the application's --sysfs-root) in which board N's tty hangs below
#                      the USB device at slot 1-1.N, port N of a hub on root port 1, while it is plugged in
#
# Simulators end with the shell that started them, so call these functions in that shell, never in a
# command substitution or pipeline.

declare -A BENCH_BOARD_PIDS=()

# Board N's USB serial number: twenty hex digits like a genuine Mega's (the tests use the same ones).
bench_serial_number() {
    printf '8573531393235%07X' "$1"
}

# Board N's slot: the USB path the application shows for it.
bench_slot() {
    printf '1-1.%s' "$1"
}

# Where board N's USB device sits in BENCH_SYS_DIR/devices, as the tests' BenchHome places it.
bench_usb_device() {
    printf 'pci0000:00/0000:00:14.0/usb1/1-1/%s' "$(bench_slot "$1")"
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
    # The kernel has the tty in its tree before the port can be opened.
    if [ -n "${BENCH_SYS_DIR-}" ]; then
        local tty="cu.usbmodem${number}101" interface
        interface="$(bench_usb_device "$number")/$(bench_slot "$number"):1.0"
        mkdir -p "$BENCH_SYS_DIR/devices/$interface" "$BENCH_SYS_DIR/class/tty/$tty"
        ln -sfn "../../../devices/$interface" "$BENCH_SYS_DIR/class/tty/$tty/device"
    fi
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
    if [ -n "${BENCH_SYS_DIR-}" ]; then
        rm -rf "${BENCH_SYS_DIR:?}/class/tty/cu.usbmodem${number}101" "$BENCH_SYS_DIR/devices/$(bench_usb_device "$number")"
    fi
}

bench_unplug_all() {
    local number
    for number in "${!BENCH_BOARD_PIDS[@]}"; do
        bench_unplug "$number"
    done
}

# Prints "N port serial-number" for every board plugged in now, and its slot when BENCH_SYS_DIR is set.
bench_boards() {
    local number port
    for number in $(printf '%s\n' "${!BENCH_BOARD_PIDS[@]}" | sort -n); do
        port="$(head -n 1 "$(bench_port_file "$number")" 2>/dev/null || true)"
        printf '%s %s %s' "$number" "${port:-(starting)}" "$(bench_serial_number "$number")"
        [ -z "${BENCH_SYS_DIR-}" ] || printf ' %s' "$(bench_slot "$number")"
        printf '\n'
    done
}
