#!/usr/bin/env bash
# Builds the Debian packages from a configured build folder, unpacks the game's package into a
# temporary folder and starts the unpacked game from elsewhere for one headless frame.
# With SERVER "yes" the cloud-save server's package is checked too.
# Usage: check-package.sh BUILD_DIR VERSION APP_ID [SERVER]
set -euo pipefail
build=$1 version=$2 app_id=$3 server=${4:-no}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"; fail "cpack failed"
fi
deb=$(ls "$tmp"/out/tellomi_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { ls "$tmp/out"; fail "no tellomi_${version}_*.deb"; }

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libbox2d2 libsqlite3-0 libcurl4 librsvg2-2 fonts-dejavu-core; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

if [ "$server" = yes ]; then
  cloud=$(ls "$tmp"/out/tellomi-cloud_"$version"_*.deb 2>/dev/null | head -n 1)
  [ -n "$cloud" ] || { ls "$tmp/out"; fail "no tellomi-cloud_${version}_*.deb"; }
  grep -q libsodium <<<"$(dpkg-deb -f "$cloud" Depends)" || fail "tellomi-cloud does not depend on libsodium"
  dpkg -x "$cloud" "$tmp/cloud"
  unit="$tmp/cloud/usr/lib/systemd/system/tellomi-cloud.service"
  [ -f "$unit" ] || fail "tellomi-cloud lacks its systemd unit"
  grep -qx 'ExecStart=/usr/bin/tellomi-cloud $TELLOMI_CLOUD_OPTIONS' "$unit" || fail "unit starts: $(grep ExecStart "$unit")"
  "$tmp/cloud/usr/bin/tellomi-cloud" --help >/dev/null || fail "the unpacked server does not start"
  dpkg-deb -c "$deb" | grep -q tellomi-cloud && fail "the game's package carries the server"
fi

root="$tmp/root"
dpkg -x "$deb" "$root"
for f in usr/bin/tellomi usr/share/tellomi/project.json usr/share/tellomi/scenes/main.json \
         "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
         "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
         "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
         "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
         usr/share/doc/tellomi/copyright usr/share/doc/tellomi/LICENSE; do
  [ -e "$root/$f" ] || fail "package lacks $f"
done
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "metadata does not name release $version"
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/$app_id.desktop")
[ "$icon" = "$app_id" ] || fail "desktop entry's icon is '$icon'"

# The menu entry's command, run from an unrelated folder with no hint where the assets are.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop")
game="$root/usr/bin/${exec_line%% *}"
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere"
unset TELLOMI_ASSETS
[ "$("$game" --version)" = "tellomi $version" ] || fail "--version does not print $version"
if ! "$game" --headless --mute --seconds 0.016 --screenshot "$tmp/frame.png" >"$tmp/run.log" 2>&1; then
  cat "$tmp/run.log"; fail "the unpacked game failed to start"
fi
grep -q "assets: $root/usr/share/tellomi" "$tmp/run.log" || { cat "$tmp/run.log"; fail "assets not read from the package"; }
[ -s "$tmp/frame.png" ] || fail "no frame drawn"
echo "check-package: $(basename "$deb") installs and starts"
