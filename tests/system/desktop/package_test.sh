#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it as a user would
# (apt-get pulls in the runtime dependencies), and runs both programs from a
# clean directory that holds nothing of the build. Removes the package again.
# Usage: package_test.sh BUILD_DIR   (needs SCRIVLET_TEST_PACKAGE=1 and root)
set -euo pipefail
if [ "${SCRIVLET_TEST_PACKAGE:-0}" != "1" ]; then
  echo "SCRIVLET_TEST_PACKAGE is not 1: the package test is skipped."
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "The package test installs into the system and needs root."
  exit 1
fi
build_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg -r scrivlet >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/scrivlet_*.deb)
echo "Built $deb"
dpkg-deb --field "$deb" Package Version Depends

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=1

for f in /usr/bin/scrivlet /usr/bin/scrivlet-convert \
  /usr/share/applications/scrivlet.desktop \
  /usr/share/icons/hicolor/scalable/apps/scrivlet.svg \
  /usr/share/metainfo/io.scrivlet.Scrivlet.metainfo.xml; do
  [ -f "$f" ] || { echo "Not installed: $f"; exit 1; }
done

mkdir "$work/clean"
cd "$work/clean"
version=$(env -i PATH=/usr/bin:/bin HOME="$work/clean" scrivlet --version)
echo "scrivlet --version: $version"
[ "$version" = "Scrivlet 1.1" ] || { echo "Unexpected version text"; exit 1; }

printf '# Hello\n\nSome *text*.\n' >note.md
env -i PATH=/usr/bin:/bin HOME="$work/clean" scrivlet-convert note.md
grep -q '<h1>Hello</h1>' note.md.html || { echo "The converter wrote no heading"; cat note.md.html; exit 1; }
grep -q '<em>text</em>' note.md.html || { echo "The converter wrote no emphasis"; exit 1; }
echo "The package installs and both programs run."
