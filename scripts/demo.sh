#!/usr/bin/env bash
# Tries Vantrel Firmware Uploader without hardware: builds the bench, plugs in a simulated Arduino Mega
# 2560, and launches the application with a home folder whose ~/bin/arduino-cli is the bench's stand-in
# (real avrdude against the simulated board) and a folder of sample firmware.
#   scripts/demo.sh                 the AVR core is already installed
#   scripts/demo.sh --without-core  start without it, to see the application offer the installation
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

WITH_CORE=1
for argument in "$@"; do
    case "$argument" in
    --without-core) WITH_CORE=0 ;;
    *) echo "usage: scripts/demo.sh [--without-core]" >&2; exit 2 ;;
    esac
done

ensure_packages "${APP_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: the demo opens the application's window and needs a graphical session." >&2
    echo "Run this from a desktop terminal, or over 'ssh -X', or inside 'xvfb-run'." >&2
    exit 1
fi
configure_and_build --target vantrel-firmware-uploader bench

DEMO_DIR="$(mktemp -d -t vantrel-bench.XXXXXX)"
DEMO_HOME="$DEMO_DIR/home"
SIM_PID=""
APP_PID=""
cleanup() {
    local pid
    for pid in $APP_PID $SIM_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true # setup.sh sets -e; a killed child must not end the clean-up
    done
    rm -rf "$DEMO_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$DEMO_HOME/bin" "$DEMO_HOME/.arduino15" "$DEMO_HOME/Firmware" "$DEMO_DIR/dev"
ln -s "$BUILD_DIR/bench/arduino-cli" "$DEMO_HOME/bin/arduino-cli"
cp "$BUILD_DIR/bench/firmware/bench-alpha.hex" "$BUILD_DIR/bench/firmware/bench-bravo.hex" "$DEMO_HOME/Firmware/"
if [ "$WITH_CORE" = 1 ]; then
    HOME="$DEMO_HOME" "$DEMO_HOME/bin/arduino-cli" core update-index >/dev/null
    HOME="$DEMO_HOME" "$DEMO_HOME/bin/arduino-cli" core install arduino:avr >/dev/null
fi

# The board keeps its flash between demos, as a real one does between plug-ins.
FLASH_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/vantrel-bench"
mkdir -p "$FLASH_DIR"
PORT_FILE="$DEMO_HOME/.arduino15/bench-port"
"$BUILD_DIR/bench/sim-mega" --flash "$FLASH_DIR/mega2560-flash.bin" --link "$DEMO_DIR/dev/cu.usbmodem1101" \
    --port-file "$PORT_FILE" >/dev/null &
SIM_PID=$!
for _ in $(seq 100); do
    [ -s "$PORT_FILE" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || { echo "The simulated board did not start." >&2; exit 1; }
    sleep 0.1
done
[ -s "$PORT_FILE" ] || { echo "The simulated board did not come up within 10 s." >&2; exit 1; }
PORT="$(head -n 1 "$PORT_FILE")"

cat <<INSTRUCTIONS
Simulated Arduino Mega 2560 plugged in at $PORT
In the window:
  1. Browse... and choose $DEMO_HOME/Firmware, then pick bench-alpha.hex or bench-bravo.hex
  2. Detect Boards: the simulated board is found and selected
  3. Upload: real avrdude writes the image through the board's bootloader
To hear the board afterwards (opening the port resets it; the image says its name twice a second):
  timeout 3 cat $PORT
Closing the window stops the simulated board.
INSTRUCTIONS

cd "$DEMO_HOME"
HOME="$DEMO_HOME" "$BUILD_DIR/vantrel-firmware-uploader" &
APP_PID=$!
wait "$APP_PID"
APP_PID=""
