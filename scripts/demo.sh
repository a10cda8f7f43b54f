#!/usr/bin/env bash
# Tries Vantrel Firmware Uploader without hardware: builds the bench, plugs in simulated Arduino Mega
# 2560 boards, and launches the application with a home folder whose ~/bin/arduino-cli is the bench's
# stand-in (real avrdude against the simulated boards) and a folder of sample firmware. Each board sits in
# a USB slot of its own (board N at 1-1.N) in a sysfs-like tree the application reads instead of /sys, so
# slots can be named and seen. While the window is open, boards can be plugged in and out at this
# script's prompt.
#   scripts/demo.sh                 one board, the AVR core already installed
#   scripts/demo.sh --boards 4      four boards
#   scripts/demo.sh --without-core  start without the core, to see the application offer the installation
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

WITH_CORE=1
BOARDS=1
usage() { echo "usage: scripts/demo.sh [--boards N] [--without-core]" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case "$1" in
    --without-core) WITH_CORE=0 ;;
    --boards) BOARDS="${2-}"; shift ;;
    --boards=*) BOARDS="${1#*=}" ;;
    *) usage ;;
    esac
    shift
done
[[ "$BOARDS" =~ ^[1-8]$ ]] || { echo "--boards takes 1 to 8 (each board is a simulator that wants CPU)." >&2; usage; }

ensure_packages "${APP_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: the demo opens the application's window and needs a graphical session." >&2
    echo "Run this from a desktop terminal, or over 'ssh -X', or inside 'xvfb-run'." >&2
    exit 1
fi
configure_and_build --target vantrel-firmware-uploader bench

DEMO_DIR="$(mktemp -d -t vantrel-bench.XXXXXX)"
DEMO_HOME="$DEMO_DIR/home"
APP_PID=""
source "$REPO_ROOT/bench/bench-boards.sh"
BENCH_SIM_MEGA="$BUILD_DIR/bench/sim-mega"
BENCH_DATA_DIR="$DEMO_HOME/.arduino15"
BENCH_DEVICE_DIR="$DEMO_DIR/dev"
# The simulated boards have no place in /sys; the application reads their slots from here.
BENCH_SYS_DIR="$DEMO_DIR/sys"
# The boards keep their flash between demos, as real ones do between plug-ins.
BENCH_FLASH_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-bench"
# The demo's home goes when it ends; its upload record (and anything saved beside it) is kept here.
DEMO_KEPT="${XDG_DATA_HOME:-$HOME/.local/share}/vantrel-bench/demo-$(date +%Y%m%d-%H%M%S)"
DEMO_DATA="$DEMO_HOME/.local/share"
cleanup() {
    if [ -n "$APP_PID" ]; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true # setup.sh sets -e; a killed child must not end the clean-up
    fi
    bench_unplug_all
    if [ -n "$(find "$DEMO_DATA" -type f 2>/dev/null)" ]; then
        mkdir -p "$DEMO_KEPT"
        cp -R "$DEMO_DATA/." "$DEMO_KEPT/"
        echo "The demo's upload record is kept in $DEMO_KEPT"
    fi
    rm -rf "$DEMO_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$DEMO_HOME/bin" "$BENCH_DATA_DIR" "$DEMO_HOME/Firmware" "$BENCH_SYS_DIR"
ln -s "$BUILD_DIR/bench/arduino-cli" "$DEMO_HOME/bin/arduino-cli"
cp "$BUILD_DIR"/bench/firmware/bench-*.hex "$DEMO_HOME/Firmware/"
if [ "$WITH_CORE" = 1 ]; then
    HOME="$DEMO_HOME" "$DEMO_HOME/bin/arduino-cli" core update-index >/dev/null
    HOME="$DEMO_HOME" "$DEMO_HOME/bin/arduino-cli" core install arduino:avr >/dev/null
fi

for number in $(seq "$BOARDS"); do
    bench_plug "$number" || exit 1
done

cat <<INSTRUCTIONS
Simulated Arduino Mega 2560 boards plugged in (number, port, USB serial number, slot):
$(bench_boards | sed 's/^/  /')
In the window:
  1. Browse... and choose $DEMO_HOME/Firmware, then pick one of the bench-*.hex images
  2. Detect Boards: the simulated boards are found
  3. Upload: real avrdude writes the image through a board's bootloader
  4. To name a slot: right-click a board (or Station > Name a Slot), "Name Slot 1-1.N...": the name shows
     in the board list, in the board's upload row and in the upload record
To hear a board afterwards (opening the port resets it; the image says its name twice a second):
  timeout 3 cat <port>
Closing the window stops the boards and removes the demo's home folder; the upload record written in it
(uploads.jsonl) is kept in $DEMO_KEPT.
INSTRUCTIONS

cd "$DEMO_HOME"
# Its settings and record stay in the demo's home whatever the desktop's own folders are.
HOME="$DEMO_HOME" XDG_DATA_HOME="$DEMO_DATA" XDG_CONFIG_HOME="$DEMO_HOME/.config" \
    "$BUILD_DIR/vantrel-firmware-uploader" --sysfs-root "$BENCH_SYS_DIR" &
APP_PID=$!

# The bench's commands, read here while the window is open.
if [ -t 0 ]; then
    echo "Bench commands: plug N, unplug N, boards, help. Type them here while the window is open."
    printf 'bench> '
    while kill -0 "$APP_PID" 2>/dev/null; do
        read -r -t 1 command number || continue
        case "$command" in
        plug) bench_plug "$number" && echo "board $number plugged in at $(head -n 1 "$(bench_port_file "$number")") in slot $(bench_slot "$number")" ;;
        unplug) bench_unplug "$number" && echo "board $number unplugged" ;;
        boards) bench_boards ;;
        "") ;;
        *) echo "plug N: plug board N in (it keeps its flash); unplug N: pull its cable; boards: list them" ;;
        esac
        printf 'bench> '
    done
    echo
fi
wait "$APP_PID" || true
APP_PID=""
