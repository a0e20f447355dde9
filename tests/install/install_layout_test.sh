#!/usr/bin/env bash
# install_layout_test.sh BUILD_DIR: `cmake --install` into a temporary prefix lays out what a
# desktop expects, the entries validate, and the installed program, whose folder the user may
# not write, keeps its settings in the user's XDG config folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
for f in bin/tollvane bin/tvn-service share/applications/org.tollvane.Tollvane.desktop \
    share/metainfo/org.tollvane.Tollvane.metainfo.xml share/man/man1/tollvane.1 \
    share/icons/hicolor/scalable/apps/tollvane.svg; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/tollvane.png
  [ -e "$png" ] || fail "missing ${size}px icon"
  # A PNG's width sits in bytes 16..19 of its header.
  width=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  [ "$width" = "$size" ] || fail "${size}px icon is $width wide"
done
desktop-file-validate "$share/applications/org.tollvane.Tollvane.desktop"
appstreamcli validate --no-net "$share/metainfo/org.tollvane.Tollvane.metainfo.xml" >/dev/null \
  || fail "appstreamcli rejects the metainfo"
grep -q '^Exec=tollvane$' "$share/applications/org.tollvane.Tollvane.desktop" || fail "Exec line"

[ "$("$prefix/bin/tollvane" --version)" = "Tollvane 3.1.0" ] || fail "--version"
"$prefix/bin/tollvane" --help | grep -q -- '--command NAME' || fail "--help names no --command"

if pgrep -x 'firefox|firefox-esr|opera' >/dev/null; then
  echo "a browser of the user's runs; the program's hand-over would end it" >&2
  exit 77
fi

# The installed program, from a folder it cannot write, in a desktop of its own.
home=$work/home
mkdir -p "$home/.config" "$work/run"
chmod 0700 "$work/run"
chmod a-w "$prefix/bin"
runas=()
if [ "$(id -u)" = 0 ]; then
  # root writes everywhere: run as nobody, for whom the folder is read-only.
  chmod 0755 "$work"
  chown -R 65534:65534 "$home" "$work/run"
  runas=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/run" \
  QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory TOLLVANE_SERVICE_URL= \
  "${runas[@]}" "$prefix/bin/tollvane" >"$work/out.txt" 2>&1 &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || { cat "$work/out.txt" >&2; fail "the program ended by itself"; }
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=
[ "$rc" = 0 ] || { cat "$work/out.txt" >&2; fail "exit code $rc"; }
[ -s "$home/.config/tollvane/config.cfg" ] || fail "no config.cfg in the XDG config folder"
[ ! -e "$prefix/bin/config.cfg" ] || fail "config.cfg beside the executable"
# The file is the program's zlib stream.
[ "$(od -An -tx1 -N2 "$home/.config/tollvane/config.cfg" | tr -d ' ')" = 78da ] \
  || fail "config.cfg is not a settings file"
echo "install layout: ok"
