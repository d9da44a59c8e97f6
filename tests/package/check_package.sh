#!/usr/bin/env bash
# Builds the .deb from a finished build folder, unpacks it into a scratch root and
# checks the layout an installation relies on.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "package_layout: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/lodestack_*_amd64.deb) || fail "no lodestack_*_amd64.deb written"
root=$scratch/root
dpkg-deb -x "$deb" "$root"

programs=$root/usr/lib/lodestack
for program in corvath tallyman kilnwrite unspool traybot simdrive simrobot; do
  [[ -x $programs/$program ]] || fail "$program missing from /usr/lib/lodestack"
done
for file in Language/Language.ini Language/English.ini Language/Deutsch.ini; do
  [[ -f $programs/$file ]] || fail "$file missing from /usr/lib/lodestack"
done
for link in corvath traybot; do
  [[ -L $root/usr/bin/$link ]] || fail "/usr/bin/$link is not a link"
  [[ $(readlink -f "$root/usr/bin/$link") == "$(readlink -f "$programs/$link")" ]] \
    || fail "/usr/bin/$link does not lead to /usr/lib/lodestack/$link"
done
[[ -f $root/usr/share/applications/lodestack.desktop ]] || fail "no menu entry"
grep -qx 'Icon=lodestack' "$root/usr/share/applications/lodestack.desktop" || fail "menu entry without icon"
[[ -f $root/usr/share/icons/hicolor/scalable/apps/lodestack.svg ]] || fail "no scalable icon"

# The unpacked programs run from their installed folder.
version=$(dpkg-deb -f "$deb" Version)
for program in tallyman kilnwrite unspool simdrive; do
  answer=$("$programs/$program" --version) || fail "$program --version failed"
  [[ $answer == "$program $version" ]] || fail "$program --version said: $answer"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libsqlite3-0 libburn4 libisofs6 qt6-qpa-plugins libqt6svg6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

echo "package_layout: $(basename "$deb") is laid out as expected"
