#!/usr/bin/env bash
# Installs the build into a staging root, makes the Debian package, and checks
# that both hold the same files, that the package names its run-time
# dependencies, that lintian finds no error or warning in it, that the desktop
# entries and file types point at what is installed, and that the packaged
# client, unpacked with dpkg-deb, starts on its own: with empty data folders
# it builds the demo database and logs on to it.
#
#   install_test.sh <build folder> <work folder>
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "install test: $*" >&2; exit 1; }

# 1. The install, as a distribution's packaging would do it.
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
for f in usr/bin/QEL66 usr/bin/QELAdmin66 \
         usr/share/applications/qel66.desktop usr/share/applications/qeladmin66.desktop \
         usr/share/mime/packages/qel.xml \
         usr/share/icons/hicolor/scalable/apps/qel66.svg usr/share/icons/hicolor/scalable/apps/qeladmin66.svg \
         usr/share/icons/hicolor/scalable/mimetypes/application-x-qel-connection.svg \
         usr/lib/qel/sqlite/qelsqlite.so usr/lib/qel/qelsqlite.so \
         usr/share/doc/qel/copyright usr/share/doc/qel/changelog.Debian.gz usr/share/doc/qel/server.md \
         usr/share/doc/qel/data-packages.md usr/share/doc/qel/guide/en/index.html \
         usr/share/man/man1/QEL66.1.gz usr/share/man/man1/QELAdmin66.1.gz; do
  [ -f "$work/root/$f" ] || fail "the install lacks $f"
done
[ ! -e "$work/root/usr/share/doc/QEL" ] || fail "documents went to usr/share/doc/QEL, not the package's name"

# 2. The package holds the same files as the install.
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb)
(cd "$work/root" && find . ! -type d | sed 's|^\./||' | sort) >"$work/installed.txt"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/packaged.txt"
diff -u "$work/installed.txt" "$work/packaged.txt" || fail "the package and the install hold different files"

# 3. The dependencies: the libraries found by the scan and the plug-ins named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6sql6-sqlite libqt6svg6 libpq5 libcurl4 libsqlite3-0; do
  [[ ",$depends" == *", $d"* || "$depends" == "$d"* || ",$depends" == *",$d"* ]] || fail "Depends lacks $d: $depends"
done

# 3b. No maintainer scripts (nothing of the package is in the linker's path),
#     a changelog whose first entry is this version, and lintian clean of
#     errors and warnings (scripts/setup installs it).
mkdir -p "$work/control"
dpkg-deb -e "$deb" "$work/control"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script script: $(cat "$work/control/$script")"
done
version=$(dpkg-deb -f "$deb" Version)
top=$(gzip -dc "$work/root/usr/share/doc/qel/changelog.Debian.gz" | head -n 1)
[[ "$top" == "qel ($version) "* ]] || fail "the changelog's first entry is \"$top\", not version $version"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup installs it)"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian finds faults in the package"; }

# 4. Desktop entries start installed programs with installed icons; the file
#    types are known to the MIME database.
mkdir -p "$work/pkgroot"
dpkg-deb -x "$deb" "$work/pkgroot"
for entry in "$work"/pkgroot/usr/share/applications/*.desktop; do
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$work/pkgroot/usr/bin/$exec_name" ] || fail "$(basename "$entry") starts $exec_name, which is not installed"
  [ -f "$work/pkgroot/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry") shows icon $icon, which is not installed"
done
update-mime-database "$work/pkgroot/usr/share/mime"
for glob in qeldb qfm qelreport; do
  grep -q "^application/x-qel-[a-z]*:\*\.$glob$" "$work/pkgroot/usr/share/mime/globs" || fail "no file type for *.$glob"
done
# Data packages are opened by the administration program's page, never from
# the desktop: no file type offers a double-click that cannot work.
for glob in qelpack qelupdate; do
  ! grep -q "\*\.$glob$" "$work/pkgroot/usr/share/mime/globs" || fail "a file type names *.$glob"
done
for icon in $(sed -n 's/.*<icon name="\([^"]*\)".*/\1/p' "$work/pkgroot/usr/share/mime/packages/qel.xml"); do
  [ -f "$work/pkgroot/usr/share/icons/hicolor/scalable/mimetypes/$icon.svg" ] || fail "file type icon $icon is not installed"
done
if ldd "$work/pkgroot/usr/bin/QEL66" "$work/pkgroot/usr/bin/QELAdmin66" | grep -q "not found"; then
  fail "a packaged program misses a library"
fi

# 5. The packaged client, with nothing of the build tree or the user's data
#    (the sanitizer build's options pass):
#    the first logon builds the demo database from the program's own
#    template, and a batch run then ends with "script not found" (3).
home="$work/home"
mkdir -p "$home/data" "$home/config"
set +e
env -i PATH=/usr/bin:/bin ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 LANGUAGE=en QT_QPA_PLATFORM=offscreen QEL_PASSWORD=demo \
    "$work/pkgroot/usr/bin/QEL66" -u Admin -l as -x NoSuchScript -o "$work/client.log" >"$work/client.out" 2>&1
code=$?
set -e
[ "$code" = 3 ] || { cat "$work/client.out" "$work/client.log" >&2; fail "the packaged client ended with $code, not 3"; }
[ -s "$home/data/QEL60DB/Demo.sqlite" ] || fail "the packaged client made no demo database"
grep -q 'Batch script "NoSuchScript" starts' "$work/client.log" || { cat "$work/client.log" >&2; fail "the client did not log on"; }
# 6. The unpacked client started as a user starts it, without switches, on a
#    display of its own: its logon window ("Logon") opens and stays.
xvfb_log="$work/xvfb.log"
exec 5< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 2>"$xvfb_log")
xvfb_pid=$!
read -r -t 60 display <&5 || { cat "$xvfb_log" >&2; fail "Xvfb did not start"; }
env -i PATH=/usr/bin:/bin ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 LANGUAGE=en DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
    "$work/pkgroot/usr/bin/QEL66" >"$work/window.out" 2>&1 &
client_pid=$!
shown=""
for _ in $(seq 120); do
  kill -0 "$client_pid" 2>/dev/null || break
  if DISPLAY=":$display" xwininfo -root -tree 2>/dev/null | grep -q '"Logon"'; then
    shown=1
    break
  fi
  sleep 1
done
kill "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null || true
[ -n "$shown" ] || { cat "$work/window.out" >&2; fail "the unpacked client showed no logon window"; }

rm -rf "$work"
echo "install test: passed"
