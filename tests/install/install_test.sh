#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop expects of it: the
# files in their places, the launcher and the AppStream metadata valid, the installed command
# line working.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
prefix=/usr

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }

id=io.github.bourselle.bourselle
share=$root$prefix/share
for f in \
  "$root$prefix/bin/bourselle" "$root$prefix/bin/bourselle-cli" "$root$prefix/bin/bourselle-cli-local" \
  "$root$prefix/bin/bourselle-cli-services" \
  "$root$prefix/bin/bourselle-market" \
  "$share/applications/$id.desktop" "$share/metainfo/$id.metainfo.xml" \
  "$share/icons/hicolor/scalable/apps/$id.svg" \
  "$share/icons/hicolor/16x16/apps/$id.png" "$share/icons/hicolor/48x48/apps/$id.png" \
  "$share/icons/hicolor/256x256/apps/$id.png" \
  "$share/man/man1/bourselle.1.gz" "$share/man/man1/bourselle-cli.1.gz" "$share/man/man1/bourselle-market.1.gz" \
  "$share/man/man1/bourselle-cli-local.1.gz" "$share/man/man1/bourselle-cli-services.1.gz" \
  "$share/bash-completion/completions/bourselle-cli"; do
  [ -f "$f" ] || fail "not installed: ${f#"$root"}"
done
for f in bourselle bourselle-cli bourselle-cli-local bourselle-cli-services bourselle-market; do
  [ -x "$root$prefix/bin/$f" ] || fail "not executable: $prefix/bin/$f"
done
# Nothing that marks a portable copy may be installed beside the executables.
[ ! -e "$root$prefix/bin/Bourselle.portable" ] || fail "the portable marker was installed"

desktop-file-validate "$share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
# The launcher starts the installed program by name, with the installed icon.
grep -qx "Exec=bourselle" "$share/applications/$id.desktop" || fail "launcher Exec"
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "launcher Icon"

# The manual pages are readable and the completion file is valid bash that registers itself.
for page in bourselle bourselle-cli bourselle-cli-local bourselle-cli-services bourselle-market; do
  zcat "$share/man/man1/$page.1.gz" | grep -q '^\.SH NAME' || fail "manual page of $page"
done
bash -c "_init_completion() { return 0; }; _filedir() { :; }; source '$share/bash-completion/completions/bourselle-cli'; complete -p bourselle-cli" \
  >/dev/null || fail "bash completion"

"$root$prefix/bin/bourselle-cli" --help >"$work/help.txt" || fail "installed bourselle-cli --help"
grep -q '^usage: bourselle-cli' "$work/help.txt" || fail "help text"
# The portfolio listing loads no Qt, the other local commands no network library; the network
# commands reach the services program beside the installed command line (its usage error,
# without going on line).
! readelf -d "$root$prefix/bin/bourselle-cli" | grep -q 'libQt6' || fail "bourselle-cli links Qt"
! readelf -d "$root$prefix/bin/bourselle-cli-local" | grep -q 'libQt6Network' ||
  fail "bourselle-cli-local links QtNetwork"
set +e
"$root$prefix/bin/bourselle-cli" --home "$work" history ACME 13 2024 >/dev/null 2>"$work/history.txt"
code=$?
set -e
[ "$code" = 2 ] && grep -q '^bourselle-cli: ' "$work/history.txt" ||
  { cat "$work/history.txt"; fail "installed bourselle-cli history (exit $code)"; }

# The installed command line keeps its data in the user's data folder, made private.
home=$work/home
mkdir -p "$home"
before=$(cd "$root" && find . | sort)
env -u BOURSELLE_HOME -u XDG_DATA_HOME HOME="$home" "$root$prefix/bin/bourselle-cli" add-portfolio Growth \
  >"$work/cli.txt" 2>&1 || { cat "$work/cli.txt"; fail "installed bourselle-cli add-portfolio"; }
data=$home/.local/share/bourselle
[ -f "$data/Bourselle.db" ] || fail "the database is not in ~/.local/share/bourselle"
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder has mode $(stat -c %a "$data"), not 700"
env -u BOURSELLE_HOME -u XDG_DATA_HOME HOME="$home" "$root$prefix/bin/bourselle-cli" portfolios | grep -q Growth ||
  fail "the command line reads back what it wrote"

# The installed program's smoke start, with its own XDG_DATA_HOME: it runs until its data
# folder holds its lock, then it is stopped. Its profile chooses the simulated market, so the
# program starts no live market service (which would reach the internet and outlive the stop).
xdg=$work/xdg
mkdir -p -m 700 "$xdg/bourselle"
printf '[Services]\nSource=simulated\n' >"$xdg/bourselle/Bourselle.ini"
cat >"$work/smoke.sh" <<'SMOKE'
"$1" &
pid=$!
for _ in $(seq 300); do
  [ -e "$2/Bourselle.lock" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ -e "$2/Bourselle.lock" ]
SMOKE
env -u BOURSELLE_HOME HOME="$home" XDG_DATA_HOME="$xdg" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/smoke.sh" "$root$prefix/bin/bourselle" "$xdg/bourselle" ||
  fail "the installed program did not start with its data in \$XDG_DATA_HOME/bourselle"

# Nothing was written beside the installed files, and no Bourselle file landed anywhere else.
after=$(cd "$root" && find . | sort)
[ "$before" = "$after" ] || fail "files appeared in the installation: $(diff <(echo "$before") <(echo "$after"))"
stray=$(find "$home" "$xdg" -name 'Bourselle*' -not -path "$data/*" -not -path "$xdg/bourselle/*")
[ -z "$stray" ] || fail "data outside the data folder: $stray"

echo "install test passed"
