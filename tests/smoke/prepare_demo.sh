#!/bin/sh
# Fills a data folder with a realistic demonstration portfolio through the command line:
# fifteen positions, an index entry, cash, margin debt and two sold lots, quotes updated from
# the local finance service named in the folder's profile.
# Usage: prepare_demo.sh CLI DATA-FOLDER
set -eu
cli=$1
home=$2
run() { "$cli" --home "$home" "$@" >/dev/null; }

run add-portfolio "Retirement Growth" --comment "Long-term holdings"
run add-portfolio "Trading"
p="Retirement Growth"
run add-position "$p" ACME 300 41.20 --date 2021-03-15 --commission 9.95 --sell-target 75 --stop-loss 35
run add-position "$p" CNTS 120 150.10 --date 2020-11-02 --commission 9.95
run add-position "$p" HWF 200 61.35 --date 2022-06-20 --commission 9.95
run add-position "$p" PMS 150 33.80 --date 2019-08-05 --commission 9.95
run add-position "$p" OMR 400 18.25 --date 2023-01-10 --commission 9.95
run add-position "$p" DNB 250 27.40 --date 2021-09-14 --commission 9.95
run add-position "$p" JJH 90 104.55 --date 2020-04-01 --commission 9.95 --buy-target 95
run add-position "$p" BRT 500 12.15 --date 2022-02-28 --commission 9.95
run add-position "$p" NWND 175 55.60 --date 2018-12-03 --commission 9.95
run add-position "$p" FBRK 220 39.90 --date 2023-05-22 --commission 9.95
run add-position "$p" TLSP 300 22.75 --date 2021-07-07 --commission 9.95
run add-position "$p" WWI 140 71.30 --date 2020-10-19 --commission 9.95
run add-position "$p" LITW 260 46.05 --date 2022-11-11 --commission 9.95
run add-position "$p" ADVW 180 58.40 --date 2019-03-25 --commission 9.95
run add-position "$p" PRSW 330 16.90 --date 2023-08-30 --commission 9.95
run add-position "$p" ^DJI 0 0
run add-cash "$p" 12500 "Money market"
run add-margin "$p" 8000 "Margin loan"
# Two sold lots for the sold view.
sold1=$("$cli" --home "$home" add-position "$p" ALPN 100 24.10 --date 2019-05-06 --commission 9.95)
"$cli" --home "$home" sell "$sold1" 100 31.45 --date 2024-02-12 --commission 9.95 >/dev/null
sold2=$("$cli" --home "$home" add-position "$p" NWND 50 61.00 --date 2020-01-15 --commission 9.95)
"$cli" --home "$home" sell "$sold2" 50 48.20 --date 2023-10-03 --commission 9.95 >/dev/null
run add-position Trading ACME 50 52.00 --date 2024-06-03
"$cli" --home "$home" update
