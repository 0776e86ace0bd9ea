#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as an
# administrator meets it: its files and fields, lintian (no error), the
# program unpacked into a throwaway root (--version, the demo, the upgrade
# of the database a 1.0.0 build wrote, a manual page in each language, the
# bash completion) and the service's unit (systemd-analyze verify, where
# systemd is installed). Part of scripts/test.sh; runs alone too.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8 TZ=UTC
work="$(mktemp -d /tmp/srfs4-check-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "srfs4 package: $*" >&2
  exit 1
}

deb="$(scripts/package.sh "$work")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)"
echo "package: $deb"

# ---- Fields and files
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "its Version is not CMake's $version"
depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libsqlite3-0 libpq5 libcairo2 libpng16-16 libc6 adduser fonts-liberation2; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb --contents "$deb" >"$work/contents"
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$work/contents" ||
  fail "files not owned by root"
grep -q '^-rwxr-xr-x .* \./usr/bin/srfs4$' "$work/contents" || fail "/usr/bin/srfs4 is not 0755"
expected=(usr/bin/srfs4 lib/systemd/system/srfs4-serve.service etc/srfs4/serve.conf
          usr/share/bash-completion/completions/srfs4
          usr/share/doc/srfs4/README.md usr/share/doc/srfs4/admin.md
          usr/share/doc/srfs4/copyright usr/share/doc/srfs4/changelog.gz)
# A manual page per command, in English and in Spanish: the commands as
# srfs4 --help lists them.
dpkg -x "$deb" "$work/root"
srfs4="$work/root/usr/bin/srfs4"
commands="$("$srfs4" --help --lang en | sed -n '/^Commands:/,$s/^  \([a-z]\+\) .*/\1/p')"
[ -n "$commands" ] || fail "srfs4 --help lists no command"
pages=(srfs4)
while read -r command; do pages+=("srfs4-$command"); done <<<"$commands"
for page in "${pages[@]}"; do
  expected+=("usr/share/man/man1/$page.1.gz" "usr/share/man/es/man1/$page.1.gz")
done
for path in "${expected[@]}"; do
  grep -q " \./$path\$" "$work/contents" || fail "missing /$path"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control-files"
for f in control md5sums conffiles postinst prerm postrm; do
  grep -qx "\./$f" "$work/control-files" || fail "no $f in the control archive"
done
[ "$(dpkg-deb --info "$deb" conffiles)" = /etc/srfs4/serve.conf ] || fail "serve.conf is not a conffile"
echo "files and fields: ok"

# ---- lintian: no error (its warnings are shown)
if command -v lintian >/dev/null; then
  status=0
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || status=$?
  grep -v "running with root privileges" "$work/lintian.txt" || true
  [ "$status" -eq 0 ] || fail "lintian finds errors"
  echo "lintian: no error"
else
  fail "lintian is not installed (scripts/packages.sh test)"
fi

# ---- The program from the throwaway root
[ "$("$srfs4" --version)" = "srfs4 $version" ] || fail "srfs4 --version is not 'srfs4 $version'"
"$srfs4" demo --out "$work/demo" >"$work/demo.txt" 2>&1 || { cat "$work/demo.txt"; fail "srfs4 demo failed"; }
grep -q "employees calculated: " "$work/demo.txt" || fail "the demo calculated nobody"
cp tests/fixtures/srfs4-1.0.db "$work/1.0.db"
"$srfs4" upgrade --db "$work/1.0.db" >"$work/upgrade.txt" 2>&1 || { cat "$work/upgrade.txt"; fail "srfs4 upgrade failed"; }
grep -q "from version 1 to" "$work/upgrade.txt" || fail "the database of 1.0.0 was not upgraded"
"$srfs4" history --db "$work/1.0.db" --runs | grep -q "undo" || fail "the history of 1.0.0 is not read"
man -l "$work/root/usr/share/man/man1/srfs4-run.1.gz" 2>&1 | grep -q -- "--concept" ||
  fail "man -l srfs4-run.1.gz shows no --concept"
man -l "$work/root/usr/share/man/es/man1/srfs4-serve.1.gz" 2>&1 | grep -q "OPCIONES" ||
  fail "the Spanish srfs4-serve page has no OPCIONES"
bash -c ". '$work/root/usr/share/bash-completion/completions/srfs4' && complete -p srfs4" |
  grep -q _srfs4 || fail "the bash completion does not register"
echo "srfs4 from the package: --version, demo, upgrade, man -l, completion: ok"

# ---- The maintainer scripts, as root in a mount namespace of their own:
# /etc and /var/lib are overlays thrown away afterwards, so the machine
# gets no user. The user and its folder are made once, an administrator's
# mode of the folder is kept, remove and purge leave the data.
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  mkdir -p "$work/ns/etc-up" "$work/ns/etc-work" "$work/ns/var-up" "$work/ns/var-work"
  scripts="$work/root/DEBIAN"
  mkdir -p "$scripts"
  dpkg-deb --control "$deb" "$scripts"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --fork sh -e -c '
    ns="$1"; scripts="$2"
    mount --make-rprivate /
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$ns/etc-up,workdir=$ns/etc-work" /etc
    mount -t overlay overlay -o "lowerdir=/var/lib,upperdir=$ns/var-up,workdir=$ns/var-work" /var/lib
    "$scripts/postinst" configure ""
    getent passwd srfs4 | grep -q ":/var/lib/srfs4:/usr/sbin/nologin$"
    getent group srfs4 >/dev/null
    [ "$(stat -c "%U:%G %a" /var/lib/srfs4)" = "srfs4:srfs4 700" ]
    chmod 750 /var/lib/srfs4
    "$scripts/postinst" configure 1.0.0
    [ "$(stat -c %a /var/lib/srfs4)" = 750 ]
    [ "$(getent passwd srfs4 | wc -l)" = 1 ]
    "$scripts/prerm" remove
    "$scripts/postrm" remove
    "$scripts/postrm" purge
    [ -d /var/lib/srfs4 ]
  ' sh "$work/ns" "$scripts" || fail "the maintainer scripts do not make the srfs4 user and its folder as they should"
  echo "maintainer scripts (user srfs4, /var/lib/srfs4 0700, kept on purge): ok"
else
  echo "maintainer scripts: skipped (they need root and unshare)"
fi

# ---- The service's unit
if command -v systemd-analyze >/dev/null; then
  unit="$work/root/lib/systemd/system/srfs4-serve.service"
  # The unit names /usr/bin/srfs4 and man:srfs4-serve(1): verified against
  # the unpacked program and pages.
  sed "s|/usr/bin/srfs4|$srfs4|" "$unit" >"$work/srfs4-serve.service"
  MANPATH="$work/root/usr/share/man" systemd-analyze verify "$work/srfs4-serve.service" \
    >"$work/verify.txt" 2>&1 || { cat "$work/verify.txt"; fail "systemd-analyze verify finds faults in srfs4-serve.service"; }
  if [ -s "$work/verify.txt" ]; then
    cat "$work/verify.txt"
    fail "systemd-analyze verify warns about srfs4-serve.service"
  fi
  echo "systemd-analyze verify: ok"
else
  echo "systemd-analyze verify: skipped (systemd is not installed)"
fi
echo "== package checked"
