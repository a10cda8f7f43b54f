#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as an installation would see it: its
# name and control fields, the files it installs, the desktop entry and the AppStream metadata
# validated, and the executable unpacked into a temporary root answering --version. Prints one line
# per check; exits non-zero when any fails.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ensure_packages "${PACKAGE_PACKAGES[@]}"

version="$(sed -n 's/^project(VantrelFirmwareUploader VERSION \([0-9][0-9.]*\).*/\1/p' "$REPO_ROOT/CMakeLists.txt")"
app_id="$(sed -n 's/^set(VANTREL_APP_ID \([^ )]*\))$/\1/p' "$REPO_ROOT/CMakeLists.txt")"
if [ -z "$version" ] || [ -z "$app_id" ]; then
    echo "Package check: the version or the application id could not be read from CMakeLists.txt." >&2
    exit 1
fi
architecture="$(dpkg --print-architecture)"

work="$(mktemp -d -t vantrel-package-check.XXXXXX)"
trap 'rm -rf "$work"' EXIT

echo "Building the Debian package with scripts/package.sh (its output is shown only if it fails) ..."
if ! "$REPO_ROOT/scripts/package.sh" >"$work/package.log" 2>&1; then
    cat "$work/package.log" >&2
    echo "Package check FAILED: the package could not be built." >&2
    exit 1
fi
package="$(tail -n 1 "$work/package.log")"

passed=0
failed=0
# check DESCRIPTION COMMAND...: runs the command, and prints its output only when it fails.
check() {
    local description="$1"
    shift
    if "$@" >"$work/check.out" 2>&1; then
        echo "  ok      $description"
        passed=$((passed + 1))
    else
        echo "  FAILED  $description"
        sed 's/^/          /' "$work/check.out"
        failed=$((failed + 1))
    fi
}

# equal WHAT EXPECTED ACTUAL
equal() {
    [ "$2" = "$3" ] && return 0
    printf '%s: expected "%s", found "%s"\n' "$1" "$2" "$3"
    return 1
}

contains_line() { grep -qxF -- "$2" "$1" || { echo "missing: $2"; return 1; }; }

# Errors fail the validator; its warnings and hints fail this check too.
validates_quietly() {
    local output status=0
    output="$("$@" 2>&1)" || status=$?
    [ "$status" -eq 0 ] && [ -z "$output" ] && return 0
    echo "$output"
    return 1
}

rule_ignores_vendor() {
    grep -qE "ATTRS\{idVendor\}==\"$2\", ENV\{ID_MM_DEVICE_IGNORE\}=\"1\"" "$1" && return 0
    echo "no line setting ID_MM_DEVICE_IGNORE for ATTRS{idVendor}==\"$2\" in $1"
    return 1
}

root="$work/root"
bin="/usr/bin/vantrel-firmware-uploader"
desktop="/usr/share/applications/$app_id.desktop"
icon="/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
metainfo="/usr/share/metainfo/$app_id.metainfo.xml"
udev_rule="/usr/lib/udev/rules.d/60-vantrel-mega2560.rules"
copyright="/usr/share/doc/vantrel-firmware-uploader/copyright"
changelog="/usr/share/doc/vantrel-firmware-uploader/changelog.gz"

echo "Checking $package"
check "named vantrel-firmware-uploader_${version}_${architecture}.deb" \
    equal "file name" "vantrel-firmware-uploader_${version}_${architecture}.deb" "$(basename "$package")"
check "control: package vantrel-firmware-uploader, version $version, architecture $architecture" \
    equal "control fields" "vantrel-firmware-uploader $version $architecture" \
    "$(dpkg-deb -f "$package" Package) $(dpkg-deb -f "$package" Version) $(dpkg-deb -f "$package" Architecture)"
depends="$(dpkg-deb -f "$package" Depends)"
check "depends on the shared libraries it links (dpkg-shlibdeps: Qt, libxlsxwriter) and the SVG icon plugin" \
    bash -c 'for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6svg6 libxlsxwriter4; do
                 [[ ", $1," == *", $library"[\ ,]* ]] || { echo "not in Depends: $library ($1)"; exit 1; }
             done' _ "$depends"
check "recommends the fonts that draw CJK characters and emoji" \
    equal "Recommends" "fonts-noto-cjk, fonts-noto-color-emoji" "$(dpkg-deb -f "$package" Recommends)"

dpkg-deb -c "$package" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
for file in "$bin" "$desktop" "$icon" "$metainfo" "$udev_rule" "$copyright" "$changelog"; do
    check "contains $file" contains_line "$work/contents" "$file"
done

mkdir -p "$root"
check "unpacks into a temporary root (dpkg-deb -x)" dpkg-deb -x "$package" "$root"
check "its changelog and licence are the project's, the changelog naming this version" \
    bash -c 'cmp -s "$1" "$2" && zcat "$3" | grep -q "^## $4 "' _ \
    "$root$copyright" "$REPO_ROOT/LICENSE" "$root$changelog" "$version"
check "desktop entry passes desktop-file-validate without a remark" \
    validates_quietly desktop-file-validate "$root$desktop"
check "desktop entry starts the installed program with the installed icon" \
    bash -c 'grep -qx "Exec=vantrel-firmware-uploader" "$1" && [ -x "$2" ] &&
             grep -qx "Icon=$3" "$1" && [ -f "$4" ] || { echo "Exec or Icon does not match the package"; exit 1; }' \
    _ "$root$desktop" "$root$bin" "$app_id" "$root$icon"
check "AppStream metadata passes appstreamcli validate --no-net --strict" \
    appstreamcli validate --no-net --strict "$root$metainfo"
check "AppStream metadata names release $version" grep -q "<release version=\"$version\"" "$root$metainfo"
check "icon is an SVG image" bash -c 'file -b "$1" | grep -q "SVG"' _ "$root$icon"
for vendor in 2341 2a03; do
    check "udev rule tells ModemManager to ignore USB vendor $vendor" \
        rule_ignores_vendor "$root$udev_rule" "$vendor"
done
# No display of any kind: --version must not need one.
check "installed program prints \"vantrel-firmware-uploader $version\" for --version, with no display" \
    equal "--version" "vantrel-firmware-uploader $version" \
    "$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root$bin" --version 2>&1)"

total=$((passed + failed))
if [ "$failed" -ne 0 ]; then
    echo "Package check FAILED: $failed of $total checks failed." >&2
    exit 1
fi
echo "Package check: all $total checks passed."
