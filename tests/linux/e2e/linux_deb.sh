#!/usr/bin/env bash
# The Debian package: scripts/make-deb packs the built program; the package unpacked into
# a throw-away root holds a stripped program, its desktop entry, icons, manual page and
# documents, and declares the libraries it links; the program starts from that root with
# an ini given by --config, answers commands and quits; lintian finds no error in it.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
lx_require_root
command -v lintian >/dev/null && command -v dpkg-shlibdeps >/dev/null ||
  { echo "skipped: lintian or dpkg-dev missing (scripts/install-deps)"; exit 77; }
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)

deb=$("$source_dir/scripts/make-deb" "$TESS_LINUX_BIN/tessaloranth" "$LX_WORK/dist")
version=$("$source_dir/scripts/release" --version)
check "the package is named tessaloranth_VERSION_ARCH.deb" \
  [ "$(basename "$deb")" = "tessaloranth_${version}_$(dpkg --print-architecture).deb" ]

root=$LX_WORK/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -f "$deb" Depends >"$LX_WORK/depends"
check "Depends names the Qt, X11 and libcrypto libraries the program links" \
  grep -q 'libqt6widgets6.*libssl3\|libssl3.*libqt6widgets6' "$LX_WORK/depends"
check "and libXtst" grep -q 'libxtst6' "$LX_WORK/depends"
check "the program is stripped" eval '! readelf -S "$root/usr/bin/tessaloranth" | grep -q "\.symtab\|\.debug_"'
for f in usr/share/applications/tessaloranth.desktop usr/share/man/man1/tessaloranth.1.gz \
  usr/share/icons/hicolor/16x16/apps/tessaloranth.png usr/share/icons/hicolor/48x48/apps/tessaloranth.png \
  usr/share/icons/hicolor/256x256/apps/tessaloranth.png usr/share/doc/tessaloranth/copyright \
  usr/share/doc/tessaloranth/changelog.gz usr/share/doc/tessaloranth/README.md \
  usr/share/doc/tessaloranth/examples/Tessaloranth.ini; do
  check "holds /$f" test -s "$root/$f"
done
check "each icon is a PNG of its folder's size" eval '
  for png in "$root"/usr/share/icons/hicolor/*/apps/tessaloranth.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    [ "$(identify -format "%m %wx%h" "$png")" = "PNG $size" ] || exit 1
  done'
check "the README is the Linux part" eval 'grep -q "^## For Linux users" "$root/usr/share/doc/tessaloranth/README.md" &&
  ! grep -q "^## For Windows users\|^## For developers" "$root/usr/share/doc/tessaloranth/README.md"'
command -v desktop-file-validate >/dev/null &&
  check "the desktop entry is valid" desktop-file-validate "$root/usr/share/applications/tessaloranth.desktop"

# The program from the unpacked root, with the example ini as the user's ini.
lx_computer A 10.78.5.1
ini=$LX_WORK/elsewhere/mine.ini
mkdir -p "$(dirname "$ini")"
sed 's/^Port=17891/Port=17995/; s/^;Alice=192.168.1.20,/Alice=127.0.0.1,/' "$root/usr/share/doc/tessaloranth/examples/Tessaloranth.ini" >"$ini"
TESS=$root/usr/bin/tessaloranth
check "the unpacked program reports the package's version" eval '[ "$(on A "$TESS" --version)" = "tessaloranth $version" ]'
on_background A "$TESS" --config "$ini" >"$LX_WORK/A.log" 2>&1
pid=${LX_PIDS[-1]}
check "it starts from the unpacked root with --config and answers commands" wait_for 20 program_answers A
check "it reads the ini given: Alice is a friend" eval 'echo hi | on A "$TESS" send Alice - --config "$ini"'
check "it wrote no ini of its own" [ ! -e "$(ini_of A)" ]
check "quit ends it" on A "$TESS" quit
check "with exit status 0" eval 'wait_for 10 eval "! kill -0 $pid 2>/dev/null" && wait $pid'

# lintian ends with status 0 when it finds no error; what it warns about is shown.
lintian_status=0
lintian --tag-display-limit 0 "$deb" >"$LX_WORK/lintian.log" 2>&1 || lintian_status=$?
{ grep -v "running with root privileges" "$LX_WORK/lintian.log" || true; } | sed "s/^/       | /"
check "lintian finds no error" eval '[ $lintian_status = 0 ] && ! grep -q "^E: " "$LX_WORK/lintian.log"'
