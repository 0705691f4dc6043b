#!/usr/bin/env bash
# Dependencies and search benchmark: the metadata benchmarks' schema
# (meta_schema.py) with as many procedures again (find_procs.py), over TCP
# loopback to a private server this script starts and stops. bench_find
# loads the metadata as the workbench does in each run, then times the
# dependency index with two objects' dependencies and a search over every
# source, and prints each one's ratio to the metadata read (lower is better;
# the aim is at most 0.1). Never asserted.
#
# Run (after building bench_find and quillet-cli):
#   bench/database/find_bench.sh [BIN_DIR] [TABLES] [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" find "$@"
tables=${2:-1000}
runs=${3:-5}

/usr/bin/python3 "$(dirname "$0")/meta_schema.py" "$tables" > "$work/schema.sql"
/usr/bin/python3 "$(dirname "$0")/find_procs.py" "$tables" >> "$work/schema.sql"

mkdir -p "$work/fb/data"
db="$work/fb/data/find.fdb"
echo "CREATE DATABASE '$db' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;" |
  isql-fb -q -user SYSDBA -password x > /dev/null
gfix -write async "$db"
isql-fb -q -bail -i "$work/schema.sql" "$db" > /dev/null
read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")

echo "dependencies and search ($tables tables, $((tables + tables / 10)) procedures, TCP loopback):"
"$bin/bench_find" --database "127.0.0.1/$port:$db" --user SYSDBA --password "$password" --runs "$runs"
