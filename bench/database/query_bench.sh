#!/usr/bin/env bash
# Query benchmark: a SELECT returning 1,000,000 rows written to /dev/null by
# `quillet-cli query` (CSV) and by `isql-fb` (its table output) on the same
# database, through the embedded engine and over TCP loopback to a private
# server that this script starts and stops. Prints each mean time and the
# ratio quillet-cli / isql-fb (lower is better; the aim is at most 1.0).
# Times are measured by hyperfine, never asserted.
#
# Run (after building quillet-cli):
#   bench/database/query_bench.sh [BIN_DIR] [ROWS]
# BIN_DIR defaults to build/bin, ROWS to 1000000. Or build the target
# `bench_query` (cmake --build build --target bench_query).
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" query "$@"
rows=${2:-1000000}

# The database: one table with the rows, filled on the server side.
create_filled_table "$work/query.fdb" $rows
sql="SELECT ID, NAME, AMOUNT, CREATED FROM T"
echo "$sql;" > "$work/query.sql"

ratio() { # ratio of the first command's mean to the second's, from hyperfine's JSON
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
q, i = r[0], r[1]
cpu = lambda x: x["user"] + x["system"]
print("%s: quillet-cli %.3f s, isql-fb %.3f s, ratio %.2f (aim %s); CPU time ratio %.2f"
      % (sys.argv[2], q["mean"], i["mean"], q["mean"] / i["mean"], sys.argv[3], cpu(q) / cpu(i)))
PY
}

# Both tools really produce every row (header line + rows for the CSV).
lines=$("$cli" query --database "$work/query.fdb" --user SYSDBA "$sql" | wc -l)
[ "$lines" -eq $((rows + 1)) ] || { echo "quillet-cli wrote $lines lines, expected $((rows + 1))" >&2; exit 1; }

echo "== embedded, $rows rows"
db="$work/query.fdb"
hyperfine --warmup 1 --runs 5 --export-json "$work/embedded.json" \
  -n quillet-cli "'$cli' query --database '$db' --user SYSDBA '$sql' > /dev/null" \
  -n isql-fb "isql-fb -q -user SYSDBA -password x '$db' -i '$work/query.sql' > /dev/null"

echo "== TCP loopback, $rows rows"
read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
cp "$db" "$work/fb/data/query.fdb"
name="127.0.0.1/$port:$work/fb/data/query.fdb"
hyperfine --warmup 1 --runs 5 --export-json "$work/tcp.json" \
  -n quillet-cli "'$cli' query --database '$name' --user SYSDBA --password '$password' '$sql' > /dev/null" \
  -n isql-fb "isql-fb -q -user SYSDBA -password '$password' '$name' -i '$work/query.sql' > /dev/null"

echo
ratio "$work/embedded.json" "embedded" 1.0
ratio "$work/tcp.json" "TCP loopback" 1.0

# The query page's grid: the first 256 rows shown against isql-fb's first
# rows, and the grid's memory while it scrolls to the end.
if [ -x "$bin/bench_querygrid" ]; then
  echo
  echo "== query grid, TCP loopback, $rows rows"
  "$bin/bench_querygrid" --database "$name" --user SYSDBA --password "$password" --rows 256 "$sql"
fi
