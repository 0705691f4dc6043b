#!/usr/bin/env bash
# Comparison benchmark: two databases of the metadata benchmarks' schema
# (1,000 tables, meta_schema.py), the second changed in 50 objects
# (compare_changes.py), over TCP loopback to a private server this script
# starts and stops. bench_compare reads both catalogues and compares them
# with the change script in each run, and prints the ratio of the comparison
# and script to the two reads (lower is better; the aim is at most 0.1).
# Never asserted.
#
# Run (after building bench_compare and quillet-cli):
#   bench/database/compare_bench.sh [BIN_DIR] [TABLES] [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" compare "$@"
tables=${2:-1000}
runs=${3:-5}

/usr/bin/python3 "$(dirname "$0")/meta_schema.py" "$tables" > "$work/schema.sql"
/usr/bin/python3 "$(dirname "$0")/compare_changes.py" "$tables" > "$work/changes.sql"

mkdir -p "$work/fb/data"
for side in source target; do
  db="$work/fb/data/$side.fdb"
  echo "CREATE DATABASE '$db' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;" |
    isql-fb -q -user SYSDBA -password x > /dev/null
  gfix -write async "$db"
  isql-fb -q -bail -i "$work/schema.sql" "$db" > /dev/null
done
isql-fb -q -bail -i "$work/changes.sql" "$work/fb/data/target.fdb" > /dev/null
read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")

echo "compare ($tables tables, 50 changed objects, TCP loopback):"
"$bin/bench_compare" --source "127.0.0.1/$port:$work/fb/data/source.fdb" \
  --target "127.0.0.1/$port:$work/fb/data/target.fdb" --user SYSDBA --password "$password" --runs "$runs"
