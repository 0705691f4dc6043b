#!/usr/bin/env bash
# Script runner benchmark: a script of 20,000 INSERT statements run into a
# fresh database by `quillet-cli run` (with prepared shapes, and with every
# statement sent as text: QUILLET_PREPARED_SHAPES=0) and by `isql-fb -i` on
# the same file, through the embedded engine and over TCP loopback to a
# private server that this script starts and stops; then the same rows with
# the columns in another order on each row, where no shape is shared.
# Prints the median times and the ratios quillet-cli / isql-fb (lower is
# better; the aims are 0.5 embedded and 0.15 over TCP) and prepared / text. Times are measured by hyperfine, never asserted; the ratio of
# medians is the figure to quote (a loaded machine makes means noisy).
#
# Run (after building quillet-cli):
#   bench/database/script_bench.sh [BIN_DIR] [STATEMENTS]
# BIN_DIR defaults to build/bin, STATEMENTS to 20000. Or build the target
# `bench_script` (cmake --build build --target bench_script).
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" script "$@"
count=${2:-20000}

# The scripts: plain INSERTs, one per line, committed at the end; and the
# same rows with each row's columns in another order than the row before
# (no two neighbours share a shape, so every row goes as text).
write_inserts "$count" "$work/inserts.sql"
/usr/bin/python3 - "$count" > "$work/shuffled.sql" <<'PY'
import itertools, sys
n = int(sys.argv[1])
orders = list(itertools.permutations(range(4)))
for i in range(1, n + 1):
    cols = ["ID", "NAME", "AMOUNT", "CREATED"]
    vals = [f"{i}", f"'name {i}'", f"{i}.25", "DATE '2015-06-08'"]
    o = orders[i % len(orders)]
    print(f"INSERT INTO T ({', '.join(cols[k] for k in o)}) VALUES ({', '.join(vals[k] for k in o)});")
print("COMMIT;")
PY

# A template database with the table; each run starts from a fresh copy.
create_insert_template "$work/template.fdb"

ratio() { # JSON, label, aim: medians of quillet-cli (prepared shapes), quillet-cli (text only), isql-fb
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
q, t, i = (x["median"] for x in r[:3])
print(f"{sys.argv[2]}: median quillet-cli {q:.3f} s, text only {t:.3f} s, isql-fb {i:.3f} s; "
      f"ratio to isql-fb {q / i:.2f} (text only {t / i:.2f}; aim at most {sys.argv[3]}), "
      f"prepared / text only {q / t:.2f}")
PY
}

bench() { # label, script, database file, database name, password
  local label=$1 script=$2 db=$3 name=$4 pw=$5
  echo "== $label"
  hyperfine --warmup 1 --runs 5 --export-json "$work/$label.json" \
    --prepare "rm -f '$db' && cp '$work/template.fdb' '$db'" \
    -n quillet-cli "'$cli' run --database '$name' --user SYSDBA --password '$pw' '$script'" \
    -n "quillet-cli text only" "env QUILLET_PREPARED_SHAPES=0 '$cli' run --database '$name' --user SYSDBA --password '$pw' '$script'" \
    -n isql-fb "isql-fb -q -bail -user SYSDBA -password '$pw' '$name' -i '$script'"
}

bench embedded "$work/inserts.sql" "$work/embedded.fdb" "$work/embedded.fdb" x
bench embedded-shuffled "$work/shuffled.sql" "$work/embedded.fdb" "$work/embedded.fdb" x

read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
db="$work/fb/data/tcp.fdb"
name="127.0.0.1/$port:$db"
bench tcp "$work/inserts.sql" "$db" "$name" "$password"
bench tcp-shuffled "$work/shuffled.sql" "$db" "$name" "$password"

# quillet-cli really inserted every row, both ways.
check() { # check DATABASE-NAME PASSWORD
  local n
  n=$(echo "SELECT COUNT(*) FROM T;" | isql-fb -q -user SYSDBA -password "$2" "$1" | awk 'NF==1 && $1 ~ /^[0-9]+$/ {print $1}')
  [ "$n" = "$count" ] || { echo "expected $count rows in $1, found '$n'" >&2; exit 1; }
}
for script in inserts shuffled; do
  rm -f "$db" && cp "$work/template.fdb" "$db"
  "$cli" run --database "$name" --user SYSDBA --password "$password" "$work/$script.sql"
  check "$name" "$password"
done

echo
ratio "$work/embedded.json" "embedded, $count INSERTs" 0.5
ratio "$work/tcp.json" "TCP loopback, $count INSERTs" 0.15
ratio "$work/embedded-shuffled.json" "embedded, columns in another order each row" 1
ratio "$work/tcp-shuffled.json" "TCP loopback, columns in another order each row" 1
