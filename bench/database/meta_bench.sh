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

/usr/bin/python3 - "$tables" > "$work/schema.sql" <<'PY'
import sys
n = int(sys.argv[1])
print("CREATE GENERATOR GEN_ID;")
for i in range(1, n + 1):
    cols = [f"ID INTEGER NOT NULL", f"PARENT_ID INTEGER", f"CODE VARCHAR(20) NOT NULL",
            f"NAME VARCHAR(60) DEFAULT 'none'", f"AMOUNT NUMERIC(15,2) DEFAULT 0",
            f"CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP", f"FLAG SMALLINT",
            f"NOTE BLOB SUB_TYPE TEXT", f"RATE DOUBLE PRECISION", f"DAY_ DATE"]
    print(f"CREATE TABLE T{i:04d} ({', '.join(cols)}, "
          f"CONSTRAINT PK_T{i:04d} PRIMARY KEY (ID), CONSTRAINT UQ_T{i:04d} UNIQUE (CODE));")
    if i > 1:
        print(f"ALTER TABLE T{i:04d} ADD CONSTRAINT FK_T{i:04d} FOREIGN KEY (PARENT_ID) "
              f"REFERENCES T{i - 1:04d} (ID) ON DELETE CASCADE;")
print("SET TERM ^ ;")
for i in range(10, n + 1, 10):
    print(f"CREATE TRIGGER T{i:04d}_BI FOR T{i:04d} ACTIVE BEFORE INSERT POSITION 0 AS\n"
          f"BEGIN\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_ID, 1);\nEND^")
    print(f"CREATE PROCEDURE P{i:04d} (P_ID INTEGER)\nRETURNS (NAME VARCHAR(60), AMOUNT NUMERIC(15,2))\nAS\n"
          f"BEGIN\n  FOR SELECT NAME, AMOUNT FROM T{i:04d} WHERE ID = :P_ID INTO :NAME, :AMOUNT DO\n"
          f"    SUSPEND;\nEND^")
print("SET TERM ; ^")
print("COMMIT;")
PY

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
