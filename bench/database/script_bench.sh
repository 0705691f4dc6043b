#!/usr/bin/env bash
# Script runner benchmark: a script of 20,000 INSERT statements run into a
# fresh database by `quillet-cli run` and by `isql-fb -i` on the same file,
# through the embedded engine and over TCP loopback to a private server that
# this script starts and stops. Prints each mean time and the ratio
# quillet-cli / isql-fb (lower is better; the aims are 0.8 embedded and 0.5
# over TCP). Times are measured by hyperfine, never asserted; the ratio of
# medians is the figure to quote (a loaded machine makes means noisy).
#
# Run (after building quillet-cli):
#   bench/database/script_bench.sh [BIN_DIR] [STATEMENTS]
# BIN_DIR defaults to build/bin, STATEMENTS to 20000. Or build the target
# `bench_script` (cmake --build build --target bench_script).
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" script "$@"
count=${2:-20000}

# The script: plain INSERTs, one per line, committed at the end.
write_inserts "$count" "$work/inserts.sql"

# A template database with the table; each run starts from a fresh copy.
create_insert_template "$work/template.fdb"

ratio() { # ratio of the first command's mean to the second's, from hyperfine's JSON
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
q, i = r[0]["median"], r[1]["median"]
qm, im = r[0]["mean"], r[1]["mean"]
print(f"{sys.argv[2]}: median quillet-cli {q:.3f} s, isql-fb {i:.3f} s, ratio {q / i:.2f} "
      f"(means: ratio {qm / im:.2f}; aim at most {sys.argv[3]})")
PY
}

echo "== embedded, $count INSERT statements"
db="$work/embedded.fdb"
hyperfine --warmup 1 --runs 8 --export-json "$work/embedded.json" \
  --prepare "rm -f '$db' && cp '$work/template.fdb' '$db'" \
  -n quillet-cli "'$cli' run --database '$db' --user SYSDBA --password x '$work/inserts.sql'" \
  -n isql-fb "isql-fb -q -bail -user SYSDBA -password x '$db' -i '$work/inserts.sql'"

echo "== TCP loopback, $count INSERT statements"
read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
db="$work/fb/data/tcp.fdb"
name="127.0.0.1/$port:$db"
hyperfine --warmup 1 --runs 8 --export-json "$work/tcp.json" \
  --prepare "rm -f '$db' && cp '$work/template.fdb' '$db'" \
  -n quillet-cli "'$cli' run --database '$name' --user SYSDBA --password '$password' '$work/inserts.sql'" \
  -n isql-fb "isql-fb -q -bail -user SYSDBA -password '$password' '$name' -i '$work/inserts.sql'"

# quillet-cli really inserted every row (isql-fb's last run is checked too).
check() { # check DATABASE-NAME PASSWORD
  local n
  n=$(echo "SELECT COUNT(*) FROM T;" | isql-fb -q -user SYSDBA -password "$2" "$1" | awk 'NF==1 && $1 ~ /^[0-9]+$/ {print $1}')
  [ "$n" = "$count" ] || { echo "expected $count rows in $1, found '$n'" >&2; exit 1; }
}
check "$name" "$password"
rm -f "$db" && cp "$work/template.fdb" "$db"
"$cli" run --database "$name" --user SYSDBA --password "$password" "$work/inserts.sql"
check "$name" "$password"

echo
ratio "$work/embedded.json" "embedded" 0.8
ratio "$work/tcp.json" "TCP loopback" 0.5
