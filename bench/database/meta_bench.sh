#!/usr/bin/env bash
# Metadata reader benchmark: a schema of 1,000 tables of 10 columns, each with
# a primary key and a foreign key to the table before it (a chain), a unique
# constraint, a trigger and a procedure for every tenth table. Times
# `quillet-cli ddl` (tree load + whole-database DDL) against `isql-fb -x` on
# the same database, through the embedded engine and over TCP loopback to a
# private server this script starts and stops. Prints each mean time and the
# ratio quillet-cli / isql-fb (lower is better; the aim is at most 0.3).
# Times are measured by hyperfine, never asserted.
#
# Run (after building quillet-cli):
#   bench/database/meta_bench.sh [BIN_DIR] [TABLES]
# BIN_DIR defaults to build/bin, TABLES to 1000. Or build the target
# `bench_meta` (cmake --build build --target bench_meta).
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" meta "$@"
tables=${2:-1000}

/usr/bin/python3 "$(dirname "$0")/meta_schema.py" "$tables" > "$work/schema.sql"

db="$work/fb/data/meta.fdb"
read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
echo "CREATE DATABASE '$db' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;" |
  isql-fb -q -user SYSDBA -password x > /dev/null
gfix -write async "$db"
isql-fb -q -bail -i "$work/schema.sql" "$db" > /dev/null

ratio() { # ratio of the first command's mean to the second's, from hyperfine's JSON
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(f"  quillet-cli {r[0]['mean']*1000:.1f} ms, isql-fb {r[1]['mean']*1000:.1f} ms, "
      f"ratio {r[0]['mean'] / r[1]['mean']:.3f}")
PY
}

run() { # label, database name for quillet-cli, arguments for isql-fb
  local label=$1 name=$2
  shift 2
  echo "$label ($tables tables):"
  hyperfine -N --warmup 1 --runs 5 --export-json "$work/$label.json" \
    "$cli ddl --database $name --user SYSDBA --password $password" \
    "isql-fb -x $* -user SYSDBA -password $password" > /dev/null
  ratio "$work/$label.json"
}

# The server holds the file open: stop it for the embedded run.
run tcp "127.0.0.1/$port:$db" "127.0.0.1/$port:$db"
"$src/scripts/fbserver.sh" stop "$work/fb"
run embedded "$db" "$db"
