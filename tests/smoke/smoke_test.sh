#!/bin/sh
# The real program on a real X server: starts it under xvfb-run on a prepared data folder with
# the local finance service, waits for its window and saves a screenshot of it.
# Usage: smoke_test.sh PROGRAM CLI MARKET GRAB OUT.png
set -eu
program=$1 cli=$2 market=$3 grab=$4 out=$5
here=$(dirname "$0")
home=$(mktemp -d)
service=""
cleanup() {
  [ -n "$service" ] && kill "$service" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

"$market" --port 0 >"$home/market.log" 2>&1 &
service=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$home/market.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the local finance service did not start"; exit 1; }
cat >"$home/Bourselle.ini" <<INI
[Services]
QuoteHost=finance.localhost:$port
ChartHost=charts.localhost:$port
SiteHost=bourselle.localhost:$port
Source=simulated
INI
sh "$here/prepare_demo.sh" "$cli" "$home"
# The portfolio to show, the window's place and size.
cat >>"$home/Bourselle.ini" <<INI
[General]
ShowDisclaimer=0
DefaultPortfolio=1
XPos=20
YPos=20
Width=1180
Height=700
LastUpgradeCheck=$(date +%s)
INI

rm -f "$out"
BOURSELLE_HOME="$home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  "$1" & pid=$!
  "$2" "$3" "Bourselle - "; status=$?
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  exit $status' smoke "$program" "$grab" "$out"
[ -s "$out" ] || { echo "no screenshot"; exit 1; }
# The program started from the prepared folder: it made its start-up backup.
[ -f "$home/backup/Bourselle_1.db" ] || { echo "no start-up backup"; exit 1; }
echo "screenshot: $out"
