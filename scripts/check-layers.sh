#!/usr/bin/env bash
# Fails when a source file includes from a folder its layer may not see, so the model stays free of
# widgets and the widgets stay free of the tools behind the station:
#   core, exec           the ground floor: nothing from boards, firmware, toolchain, serial, bootcheck,
#                        station, headless, ui or app
#   boards, firmware,
#   toolchain, serial,
#   bootcheck, job,
#   fleet, station,
#   headless             the model: nothing from ui or app, so never the window's state (ui/WindowState.h)
#   ui                   widgets and the window's state: only core and station (and ui itself)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src"

# forbidden FOLDER PATTERN: the includes of FOLDER's files that name a folder matching PATTERN.
forbidden() {
    grep -EHn "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($2)/" "$1"/*.h "$1"/*.cpp 2>/dev/null || true
}

violations=$(
    for folder in core exec; do forbidden "$folder" 'boards|firmware|toolchain|serial|bootcheck|station|job|fleet|headless|ui|app'; done
    for folder in boards firmware toolchain serial bootcheck station job fleet headless; do forbidden "$folder" 'ui|app'; done
    forbidden ui 'boards|firmware|toolchain|serial|bootcheck|exec|job|fleet|app'
)
if [ -n "$violations" ]; then
    echo "Includes across the layers (see scripts/check-layers.sh for the rules):" >&2
    echo "$violations" >&2
    exit 1
fi
echo "Layers: every include keeps to its layer."
