#!/usr/bin/env bash
# Export benchmark: the 1,000,000-row benchmark table written to /dev/null by
# `quillet-cli query` as JSON (--format json) and as INSERT statements
# (--format insert) against the CSV of the same result, through the embedded
# engine and over TCP loopback to a private server this script starts and
# stops. The formats take turns run after run; each one's median time is
# compared with CSV's (aim: at most 1.5). Peak memory comes from
# /usr/bin/time -v (its maximum resident set size) and is shown above that
# of an idle run (the same command on a one-row query; aim: under 100 MB).
# Nothing is asserted.
#
# Run (after building quillet-cli, RelWithDebInfo):
#   bench/database/export_bench.sh [BIN_DIR] [ROWS] [RUNS]
# BIN_DIR defaults to build/bin, ROWS to 1000000, RUNS to 5. Or build the
# target `bench_export`.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" export "$@"
rows=${2:-1000000}
runs=${3:-5}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }

create_filled_table "$work/export.fdb" $rows
sql="SELECT ID, NAME, AMOUNT, CREATED FROM T"
idle="SELECT ID FROM T WHERE ID = 1"

# Every format really writes every row: the CSV a header line, the JSON one
# object a line between the brackets, the INSERTs one statement a line.
check_lines() { # FORMAT EXPECTED
  local n
  n=$("$cli" query --database "$work/export.fdb" --user SYSDBA --format "$1" "$sql" | wc -l)
  [ "$n" -eq "$2" ] || { echo "--format $1 wrote $n lines, expected $2" >&2; exit 1; }
}
check_lines csv $((rows + 1))
check_lines json $((rows + 2))
check_lines insert $rows

# measure LABEL DATABASE LOGIN...: RUNS rounds of idle, csv, json, insert in
# turn, each under /usr/bin/time -v; prints the medians and ratios.
measure() {
  local label=$1 db=$2
  shift 2
  local log="$work/$label.times"
  : > "$log"
  for ((r = 0; r < runs; r++)); do
    for format in idle csv json insert; do
      local args=(--format "$format" "$sql")
      [ "$format" = idle ] && args=("$idle")
      /usr/bin/time -v -o "$work/time.out" "$cli" query --database "$db" "$@" "${args[@]}" > /dev/null
      /usr/bin/python3 - "$work/time.out" "$format" >> "$log" <<'PY'
import sys
wall = rss = None
for line in open(sys.argv[1]):
    line = line.strip()
    if line.startswith("Elapsed (wall clock) time"):
        parts = line.rsplit(" ", 1)[1].split(":")
        wall = sum(float(p) * 60 ** i for i, p in enumerate(reversed(parts)))
    elif line.startswith("Maximum resident set size"):
        rss = int(line.rsplit(" ", 1)[1])
print(sys.argv[2], wall, rss)
PY
    done
  done
  /usr/bin/python3 - "$log" "$label" "$rows" <<'PY'
import statistics, sys
times, peaks = {}, {}
for line in open(sys.argv[1]):
    fmt, wall, rss = line.split()
    times.setdefault(fmt, []).append(float(wall))
    peaks.setdefault(fmt, []).append(int(rss))
label, rows = sys.argv[2], int(sys.argv[3])
idle = statistics.median(peaks["idle"]) / 1024
csv = statistics.median(times["csv"])
print("== %s, %d rows: median of %d runs each, taken in turn" % (label, rows, len(times["csv"])))
for fmt in ("csv", "json", "insert"):
    t = statistics.median(times[fmt])
    above = max(peaks[fmt]) / 1024 - idle
    ratio = "" if fmt == "csv" else ", ratio to CSV %.2f (aim 1.5)" % (t / csv)
    print("%-6s %.3f s%s; peak memory %.1f MB above idle (aim 100)" % (fmt, t, ratio, above))
PY
}

measure embedded "$work/export.fdb" --user SYSDBA

read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
cp "$work/export.fdb" "$work/fb/data/export.fdb"
measure "TCP loopback" "127.0.0.1/$port:$work/fb/data/export.fdb" --user SYSDBA --password "$password"
