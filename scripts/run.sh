#!/usr/bin/env bash
# Builds Vantrel Firmware Uploader and launches it.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${APP_PACKAGES[@]}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: Vantrel Firmware Uploader is a desktop application and needs a graphical session." >&2
    echo "Run this from a desktop terminal, or over 'ssh -X', or inside 'xvfb-run'." >&2
    exit 1
fi

configure_and_build --target vantrel-firmware-uploader
exec "$BUILD_DIR/vantrel-firmware-uploader"
