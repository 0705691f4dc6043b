#!/usr/bin/env bash
# Workbench benchmark: opens the workbench on the schema of the metadata
# benchmark (1,000 tables by default) through the embedded engine and prints
# the ratio of that time to the metadata read alone, measured alternately in
# the same run (lower is better; the aim is at most 1.5); then the SQL
# editor's completion on that schema (keystroke to list against a 16 ms
# frame, name index build against the metadata read). Times are printed,
# never asserted.
#
#   bench/workbench/workbench_bench.sh [BIN_DIR] [TABLES] [RUNS]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$src/build/bin}" && pwd)
tables=${2:-1000}
runs=${3:-5}
for b in bench_workbench bench_completion; do
  [ -x "$bin/$b" ] || { echo "$b not found in $bin" >&2; exit 1; }
done

work=$(mktemp -d /tmp/quillet-workbench-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK="$work/lock"
mkdir -p "$FIREBIRD_LOCK"
db="$work/meta.fdb"
/usr/bin/python3 "$src/bench/database/meta_schema.py" "$tables" > "$work/schema.sql"
echo "CREATE DATABASE '$db' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;" |
  isql-fb -q -user SYSDBA -password x > /dev/null
gfix -write async "$db"
isql-fb -q -bail -i "$work/schema.sql" "$db" > /dev/null
echo "workbench ($tables tables, embedded):"
ISC_PASSWORD=masterkey "$bin/bench_workbench" "$db" "$runs"
echo "completion ($tables tables, embedded):"
ISC_PASSWORD=masterkey "$bin/bench_completion" "$db" "$runs"
