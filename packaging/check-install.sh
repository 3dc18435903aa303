#!/usr/bin/env bash
# Installs the suite from the build tree into a scratch prefix, builds the
# Debian package from the same rules and unpacks it into a scratch root;
# checks that every menu entry points at a program and an icon that are
# there, and that each installed program started with an empty home creates
# its data file in the user's folders, never beside itself. Where lintian,
# appstreamcli and desktop-file-validate are installed (CI installs them),
# the package, its AppStream files and its menu entries must pass them.
# Usage: check-install.sh BUILD_DIR CMAKE CPACK
set -euo pipefail
build=$1 cmake=$2 cpack=$3
suite_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\([^"]*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n $suite_version ]] || { echo "FAIL: no version in $build/CPackConfig.cmake" >&2; exit 1; }
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The menu entries of an installed tree (its usr or prefix folder) point at
# files that are there.
check_tree() {
  local usr=$1 entry exec icon
  for program in Kalvaro Ruvelle Pelmora jetconvert clinicmove; do
    [[ -x $usr/bin/$program ]] || fail "$usr/bin/$program missing"
    # The version needs no display and is the package's.
    version=$(env -i PATH="$PATH" HOME="$scratch" "$usr/bin/$program" --version) ||
      fail "$program --version failed"
    [[ $version == "$program $suite_version" ]] || fail "$program --version says '$version', not $suite_version"
  done
  [[ -n $(find "$usr/lib" -path '*/practice-suite/libOrin_vasko.so') ]] || fail "button library missing under $usr/lib"
  [[ -f $usr/share/practice-suite/installed ]] || fail "installation marker missing"
  for id in org.practicesuite.Kalvaro org.practicesuite.Ruvelle org.practicesuite.Pelmora; do
    entry=$usr/share/applications/$id.desktop
    [[ -f $entry ]] || fail "$entry missing"
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ -x $usr/bin/$exec ]] || fail "$entry runs $exec, not installed"
    [[ -f $usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "$entry shows icon $icon, not installed"
    grep -q '^Name\[ar\]=' "$entry" || fail "$entry has no Arabic name"
    [[ -f $usr/share/metainfo/$id.metainfo.xml ]] || fail "$id.metainfo.xml missing"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    fi
    if command -v appstreamcli >/dev/null; then
      appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate $id"
    fi
  done
  [[ -f $usr/share/doc/practice-suite/changelog.Debian.gz ]] || fail "Debian changelog missing"
}

# Starts a program with an empty home and waits until the file appears.
# Extra arguments are NAME=VALUE settings of its [Database] section.
starts_and_creates() {
  local program=$1 expected=$2 home=$3 waited=0
  mkdir -p "$home"
  env -i PATH="$PATH" HOME="$home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/xdg" \
    "$program" >"$scratch/out.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  until [[ -s $expected ]]; do
    kill -0 "$pid" 2>/dev/null || { cat "$scratch/out.log" >&2; fail "$program ended before creating $expected"; }
    ((waited++ < 600)) || fail "$program did not create $expected"
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -z $(find "$(dirname "$program")" -name '*.mdb') ]] || fail "$program wrote a data file beside itself"
  echo "ok: $program -> $expected"
}

mkdir -p "$scratch/xdg" && chmod 700 "$scratch/xdg"

# cmake --install into a prefix with no build tree around.
"$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"
starts_and_creates "$scratch/prefix/bin/Kalvaro" "$scratch/h1/.local/share/PracticeSuite/Kalvaro/Kalvaro.mdb" "$scratch/h1"
starts_and_creates "$scratch/prefix/bin/Ruvelle" "$scratch/h1/.local/share/PracticeSuite/Ruvelle/Data.mdb" "$scratch/h1"
starts_and_creates "$scratch/prefix/bin/Pelmora" "$scratch/h1/Documents/Pelmora.mdb" "$scratch/h1"
# The setting names another folder, created when missing.
mkdir -p "$scratch/h2/.config/PracticeSuite"
printf '[Database]\nFolder=%s\n' "$scratch/chosen/clinic" >"$scratch/h2/.config/PracticeSuite/Kalvaro.conf"
starts_and_creates "$scratch/prefix/bin/Kalvaro" "$scratch/chosen/clinic/Kalvaro.mdb" "$scratch/h2"
[[ ! -e $scratch/h2/.local/share/PracticeSuite/Kalvaro/Kalvaro.mdb ]] || fail "the setting was not followed"

# The package, from the same install rules.
"$cpack" -G DEB -B "$scratch/pkg" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(echo "$scratch"/pkg/*.deb)
[[ -f $deb ]] || fail "no package built"
contents=$(dpkg-deb -c "$deb")
for path in usr/bin/Kalvaro usr/bin/Ruvelle usr/bin/Pelmora usr/bin/jetconvert usr/bin/clinicmove \
  'usr/lib/\(.*/\)\?practice-suite/libOrin_vasko.so' usr/share/practice-suite/installed \
  usr/share/applications/org.practicesuite.Kalvaro.desktop usr/share/applications/org.practicesuite.Ruvelle.desktop \
  usr/share/applications/org.practicesuite.Pelmora.desktop usr/share/doc/practice-suite/changelog.Debian.gz \
  usr/share/doc/practice-suite/guide/README.md usr/share/doc/practice-suite/it-guide.md \
  usr/share/man/man1/Ruvelle.1.gz \
  usr/share/icons/hicolor/scalable/apps/kalvaro.svg usr/share/icons/hicolor/scalable/apps/ruvelle.svg \
  usr/share/icons/hicolor/scalable/apps/pelmora.svg; do
  grep -q " \./$path\$" <<<"$contents" || fail "package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6sql6-sqlite fonts-noto-core libqt6widgets6 libsodium; do
  grep -q "$needed" <<<"$depends" || fail "package does not depend on $needed: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q libqt6sql6-psql <<<"$recommends" || fail "package does not recommend libqt6sql6-psql: $recommends"
[[ $(dpkg-deb -f "$deb" Version) == "$suite_version" ]] || fail "package version is not $suite_version"
if command -v lintian >/dev/null; then
  # Errors fail; every warning is fixed or overridden with its reason.
  lintian --fail-on error,warning "$deb" || fail "lintian $deb"
fi
dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr"
starts_and_creates "$scratch/root/usr/bin/Kalvaro" "$scratch/h3/.local/share/PracticeSuite/Kalvaro/Kalvaro.mdb" "$scratch/h3"
echo "installed layout ok"
