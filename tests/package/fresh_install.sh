#!/usr/bin/env bash
# Runs inside a fresh Debian 12 system (scripts/package-check): builds the
# package with scripts/package, removes everything the build installed, so
# the system is fresh again, installs the package with apt and checks that it
# pulled every run-time dependency, then starts Lumadeck headless from its
# desktop entry (tests/package/installed_check.py).
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive

step() { printf '\n==== %s\n' "$*"; }
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort; }

fresh=$(mktemp)
installed >"$fresh"

step "Building the package"
scripts/package
deb=/tmp/$(basename build-package/lumadeck_*.deb)
cp build-package/lumadeck_*.deb "$deb"

step "Removing what the build installed"
mapfile -t added < <(comm -13 "$fresh" <(installed))
echo "${#added[@]} packages"
apt-get purge -y -qq "${added[@]}" >/dev/null
apt-get autoremove --purge -y -qq >/dev/null
if leftover=$(comm -13 "$fresh" <(installed)) && [[ -n $leftover ]]; then
    echo "still installed: $leftover" >&2
    exit 1
fi

# Without the recommended packages: the package's own Depends must be
# enough (a plain `apt install` adds the recommended ones on top).
step "apt install --no-install-recommends $deb"
apt-get install -y -q --no-install-recommends "$deb" >/tmp/apt-install.log || { cat /tmp/apt-install.log; exit 1; }
grep -E '^Setting up lumadeck' /tmp/apt-install.log
echo "Pulled in: $(comm -13 "$fresh" <(installed) | tr '\n' ' ')"

step "The program and its plugins find every library"
missing=$( (ldd /usr/bin/lumadeck; find /usr/lib/*/qt6/plugins/platforms/libqxcb.so \
    /usr/lib/*/qt6/plugins/iconengines/libqsvgicon.so /usr/lib/*/qt6/plugins/imageformats/libqsvg.so \
    -exec ldd {} \;) | grep 'not found' || true)
[[ -z $missing ]] || { echo "missing libraries: $missing" >&2; exit 1; }
for plugin in platforms/libqxcb.so iconengines/libqsvgicon.so imageformats/libqsvg.so; do
    ls /usr/lib/*/qt6/plugins/$plugin
done
lumadeck --version
lumadeck --help | head -n 1
dpkg -L lumadeck | grep -E 'applications|metainfo|man1|scalable'

step "Starting Lumadeck from its desktop entry, headless"
# Only now the tools of the check itself; they come after the package's
# dependencies were proven complete above.
apt-get install -y -qq --no-install-recommends xvfb dbus-daemon python3-dbus python3-gi >/dev/null
python3 tests/package/installed_check.py
