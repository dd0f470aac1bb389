#!/bin/sh
# Builds and validates the Debian package of this build, installs it with dpkg
# into a fresh root folder, checks what it put there, runs the installed
# program through WebDriver against the demo CRM server, then removes the
# package and checks that nothing is left behind.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR APP_ID
set -eu
build=$1 source=$2 app_id=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/velmar-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
fail() { echo "install test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/*.deb)
"$source/packaging/validate" "$deb" >"$work/validate.log" 2>&1 ||
  { cat "$work/validate.log"; fail "the package does not validate"; }

# An empty dpkg database: the root holds nothing but what the package brings.
# The libraries the program needs are the machine's own, so dependencies are
# not looked for in the root.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg -i failed"; }

expected=$(sort <<LIST
usr/bin/velmar_desktop
usr/share/applications/$app_id.desktop
usr/share/doc/velmar-desktop/OFL.txt
usr/share/doc/velmar-desktop/changelog.gz
usr/share/doc/velmar-desktop/copyright
usr/share/icons/hicolor/128x128/apps/$app_id.png
usr/share/icons/hicolor/16x16/apps/$app_id.png
usr/share/icons/hicolor/256x256/apps/$app_id.png
usr/share/icons/hicolor/32x32/apps/$app_id.png
usr/share/icons/hicolor/48x48/apps/$app_id.png
usr/share/icons/hicolor/scalable/apps/$app_id.svg
usr/share/man/man1/velmar_desktop.1.gz
usr/share/metainfo/$app_id.metainfo.xml
LIST
)
installed=$(cd "$root" && find usr -type f | sort)
[ "$installed" = "$expected" ] ||
  fail "installed files differ from the expected list:
$(printf '%s\n' "$expected" >"$work/expected"; printf '%s\n' "$installed" | diff "$work/expected" - || true)"

# The version the program tells is the package's.
version=$(dpkg-deb -f "$deb" Version)
"$root/usr/bin/velmar_desktop" --version | head -n 1 | grep -qx "Velmar $version" ||
  fail "velmar_desktop --version does not say $version: $("$root/usr/bin/velmar_desktop" --version)"

# The installed program, not the build's, in the real window.
VELMAR_DESKTOP_BINARY=$root/usr/bin/velmar_desktop
export VELMAR_DESKTOP_BINARY
(cd "$source/e2e" && "$source/scripts/with-keyring" "$source/scripts/with-display" \
  node_modules/.bin/tsx --test --test-timeout=120000 package/installed.test.ts)

dpkg --root="$root" --purge velmar-desktop >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' \
  ! -path './var/lib/dpkg/*' ! -path './var/log' ! -path './var/log/dpkg.log' | sort)
[ -z "$left" ] || fail "left behind after removal:
$left"
echo "install test: $(basename "$deb") installed, ran and signed in, removed without a trace"
