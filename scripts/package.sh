#!/usr/bin/env bash
# Builds the Debian package of srfs4 from a Release build (build-package/):
#   scripts/package.sh [OUTDIR]     writes OUTDIR/srfs4_VERSION_ARCH.deb
#                                   (default: the current folder) and prints its name.
# The version is CMake's (project() in CMakeLists.txt); packaging/changelog
# must start with an entry for it. The layout is that of `cmake --install`
# with the prefix /usr; the dependencies are found by dpkg-shlibdeps.
# SRFS4_JOBS sets the build's parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh package
out="$(realpath "${1:-.}")"
build="build-package"
jobs="${SRFS4_JOBS:-$(nproc)}"

# Debian's hardening flags, all of them (fortify, stack protector, PIE, relro, bindnow).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSRFS4_TESTS=OFF -DSRFS4_WERROR=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >"$build/configure.log" 2>&1 || { tail -n 30 "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs" >"$build/build.log" 2>&1 || { tail -n 60 "$build/build.log"; exit 1; }

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
logged="$(sed -n '1s/^srfs4 (\([^)]*\)).*/\1/p' packaging/changelog)"
if [ "$logged" != "$version" ]; then
  echo "srfs4: packaging/changelog starts with version '$logged' but CMake's is $version: add an entry for $version at its top" >&2
  exit 1
fi
arch="$(dpkg --print-architecture)"

work="$(mktemp -d /tmp/srfs4-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build" --strip >/dev/null
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/srfs4"

mkdir "$root/DEBIAN"
install -m 0755 packaging/postinst packaging/prerm packaging/postrm "$root/DEBIAN/"
echo /etc/srfs4/serve.conf >"$root/DEBIAN/conffiles"
chmod 0644 "$root/DEBIAN/conffiles"
# dpkg-shlibdeps reads the package's name from a debian/control.
mkdir -p "$work/src/debian"
printf 'Source: srfs4\n\nPackage: srfs4\nArchitecture: any\n' >"$work/src/debian/control"
shlibs="$(cd "$work/src" && dpkg-shlibdeps -O "$root/usr/bin/srfs4" | sed -n 's/^shlibs:Depends=//p')"
[ -n "$shlibs" ] || { echo "srfs4: dpkg-shlibdeps found no dependency of usr/bin/srfs4" >&2; exit 1; }
(cd "$root" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
size="$(du -sk --exclude=DEBIAN "$root" | cut -f1)"

cat >"$root/DEBIAN/control" <<CONTROL
Package: srfs4
Version: $version
Architecture: $arch
Maintainer: srfs4 maintainers <maintainers@users.noreply.c-seed-c287461e.example>
Installed-Size: $size
Depends: adduser, fonts-liberation2, $shlibs
Suggests: cups-client, postgresql-client
Section: misc
Priority: optional
Description: semi-annual recalculation of the Colombian withholding percentage
 Every June and December, srfs4 recalculates the fixed income-tax
 withholding percentage (withholding procedure 2) of every employee of a
 Colombian payroll: the income of the period by concept group, divided into
 months, less the contributions, the declared deductions and the exempt
 income under their legal caps in UVT, looked up in the withholding table.
 .
 It stores the new percentage in the employee record and leaves a report, a
 pipe-separated export file, a workbook and a log of every figure. The data
 lives in an SQLite file or a PostgreSQL database. The package holds the
 command line (srfs4), its manual pages in English and Spanish, its bash
 completion and the web page as the systemd service srfs4-serve, which is
 not started on install.
CONTROL
chmod 0644 "$root/DEBIAN/control"

deb="$out/srfs4_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
