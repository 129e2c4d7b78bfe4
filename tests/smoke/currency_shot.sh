#!/bin/sh
# A portfolio in EUR holding shares in five currencies, shown by the real program under Xvfb.
# Usage: sh tests/smoke/currency_shot.sh build docs/mixed-currencies.png
set -eu
build=$1 out=$2
cli=$build/tools/cli/bourselle-cli market=$build/tools/market/bourselle-market
program=$build/src/app/program/bourselle grab=$build/tests/smoke/bourselle-screen-grab
[ -x "$program" ] || program=$(find "$build/src/app" -name bourselle -type f -perm -u+x | head -1)
home=$(mktemp -d)
"$market" --port 0 >"$home/market.log" 2>&1 &
service=$!
trap 'kill $service 2>/dev/null; rm -rf "$home"' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$home/market.log"); [ -n "$port" ] && break; sleep 0.1
done
cat >"$home/Bourselle.ini" <<INI
[Services]
QuoteHost=finance.localhost:$port
ChartHost=charts.localhost:$port
SiteHost=bourselle.localhost:$port
Source=simulated
[General]
ShowDisclaimer=0
DefaultPortfolio=1
XPos=10
YPos=10
Width=1260
Height=520
LastUpgradeCheck=$(date +%s)
HeldColumns=0,74,3,8,9,14,15,75,76,77
INI
# The program makes the companion store at its start.
BOURSELLE_HOME="$home" QT_QPA_PLATFORM=offscreen timeout 6 "$program" >/dev/null 2>&1 || true
c() { "$cli" --home "$home" "$@"; }
c add-portfolio "World" --currency EUR >/dev/null
c add-position World ACME 100 38.20 --date 2024-03-04 --commission 9.95 >/dev/null
c add-position World TBRG.L 1000 0.5812 --date 2024-05-13 >/dev/null
c add-position World SUKG.L 40 71.30 --date 2023-11-20 >/dev/null
c add-position World NKRW.DE 60 44.10 --date 2024-09-02 >/dev/null
c add-position World OTTB.TO 200 18.40 --date 2025-02-10 >/dev/null
c add-position World HVLD.JO 500 41.25 --date 2025-06-16 --fx 0.0495 >/dev/null
c add-cash World 2500 "Dollar account" --currency USD >/dev/null
c add-cash World 1200 "Euro account" >/dev/null
c update >/dev/null
BOURSELLE_HOME="$home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  "$1" & pid=$!
  "$2" "$3" "Bourselle - "; status=$?
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  exit $status' shot "$program" "$grab" "$out"
echo "screenshot: $out"
