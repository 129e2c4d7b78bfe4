#!/bin/sh
# Makes the screenshots of docs/ on an Xvfb display: a prepared demonstration folder, the local
# finance service, and the program's windows.
# Usage: docs_shots.sh CLI MARKET WINDOW-SHOTS OUT-FOLDER
set -eu
cli=$1 market=$2 shots=$3 out=$4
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
cat >>"$home/Bourselle.ini" <<INI
[General]
ShowDisclaimer=0
DefaultPortfolio=1
XPos=20
YPos=20
Width=1120
Height=700
LastUpgradeCheck=$(date +%s)
INI
mkdir -p "$out"
BOURSELLE_HOME="$home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$shots" "$out"
