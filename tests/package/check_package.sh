#!/usr/bin/env bash
# Builds the Debian package from the tested build tree, checks it with lintian
# (no errors; warnings are printed) and unpacks it with dpkg -x to check that
# every file is where the desktop, man, systemd and bash expect it.
# Usage: check_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1" build="$2"
work="$(mktemp -d "${ZENDRA_TEST_TMP:-/tmp}/package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

ZENDRA_PACKAGE_BUILD_DIR="$build" "$src/scripts/package" "$work/out" >/dev/null
debs=("$work"/out/zendra_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb in $work/out" >&2; exit 1; }
deb="${debs[0]}"

# Library dependencies come from shlibdeps, run-time plugins from the list.
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libqt6widgets6 libqt6sql6 libc6 libqt6sql6-sqlite qt6-qpa-plugins libqt6svg6 \
    qt6-translations-l10n; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

lintian --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1 || true
if grep -q '^E:' "$work/lintian.txt"; then
    fail "lintian errors"
fi
cat "$work/lintian.txt"

root="$work/root"
dpkg -x "$deb" "$root"
for file in \
    usr/bin/zendra usr/bin/zendra-cli \
    usr/share/applications/com.kalvex.Zendra.desktop \
    usr/share/metainfo/com.kalvex.Zendra.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/zendra.svg \
    usr/share/icons/hicolor/16x16/apps/zendra.png \
    usr/share/icons/hicolor/48x48/apps/zendra.png \
    usr/share/icons/hicolor/256x256/apps/zendra.png \
    usr/share/man/man1/zendra.1.gz usr/share/man/man1/zendra-cli.1.gz \
    usr/lib/systemd/user/zendra.service \
    usr/share/bash-completion/completions/zendra-cli \
    usr/share/doc/zendra/copyright; do
    [ -f "$root/$file" ] || fail "missing /$file"
done
[ ! -e "$root/usr/bin/zendra-devsim" ] || fail "the simulator is a test tool, not installed"
[ -x "$root/usr/bin/zendra" ] && [ -x "$root/usr/bin/zendra-cli" ] || fail "programs not executable"

# The files name each other: the desktop entry the program and icon, the
# metainfo the desktop entry, the unit the installed program.
desktop="$root/usr/share/applications/com.kalvex.Zendra.desktop"
grep -qx 'Exec=zendra' "$desktop" || fail "desktop entry does not start zendra"
grep -qx 'Icon=zendra' "$desktop" || fail "desktop entry does not name the icon"
grep -q '<launchable type="desktop-id">com.kalvex.Zendra.desktop</launchable>' \
    "$root/usr/share/metainfo/com.kalvex.Zendra.metainfo.xml" || fail "metainfo does not launch the desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.kalvex.Zendra.metainfo.xml" || fail "appstreamcli validate"
grep -qx 'ExecStart=/usr/bin/zendra-cli serve' "$root/usr/lib/systemd/user/zendra.service" ||
    fail "unit does not start /usr/bin/zendra-cli serve"
file "$root/usr/share/icons/hicolor/48x48/apps/zendra.png" | grep -q '48 x 48' || fail "48x48 icon has another size"

# Man pages carry the programs' help, which needs no display.
zcat "$root/usr/share/man/man1/zendra-cli.1.gz" | grep -q 'send\\-passwords' || fail "zendra-cli man page lacks the commands"
zcat "$root/usr/share/man/man1/zendra.1.gz" | grep -q 'zendra\\-cli' || fail "zendra man page lacks its text"
for program in zendra zendra-cli; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version | grep -q "^$program " ||
        fail "$program --version without a display"
done
exit $failed
