#!/usr/bin/env bash
# Makes sure the Debian packages that srfs4 needs are installed: installs the
# missing ones when run as root, otherwise prints the one line to run.
# Usage: scripts/packages.sh build|package|test
set -euo pipefail

build_packages=(g++ cmake make pkg-config gettext libsqlite3-dev libpq-dev libcairo2-dev libpng-dev
                fonts-liberation2 libcli11-dev libfmt-dev libxlsxwriter-dev libzip-dev libexpat1-dev
                libjs-chart.js)
# scripts/package.sh: dpkg-shlibdeps and dpkg-buildflags.
package_packages=(dpkg-dev)
# The checks of the package (scripts/check_package.sh): lintian, man; systemd-analyze
# is used where systemd is installed.
test_packages=(lintian man-db libgtest-dev libcpp-httplib-dev poppler-utils sqlite3 chromium nodejs postgresql unzip)
# clang++ and the libFuzzer runtime for the fuzz targets (scripts/fuzz.sh)
test_packages+=(clang libclang-rt-dev)
# npm comes with some builds of nodejs; Debian's own nodejs needs the npm package.
command -v npm >/dev/null 2>&1 || test_packages+=(npm)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  package) wanted+=("${package_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${test_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "srfs4: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null || {
    apt-get update >/dev/null && apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
  }
else
  echo "srfs4: missing packages; run this once, then try again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
