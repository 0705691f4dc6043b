#!/usr/bin/env bash
# Maintenance benchmark: backup and restore of a 1,000,000-row database over
# TCP loopback to a private server this script starts and stops, through
# `quillet-cli backup` / `quillet-cli restore` and through
# `gbak -b|-c -se service_mgr` on the same files, runs interleaved by
# hyperfine. The server does the work either way; prints each mean time and
# the ratio quillet-cli / gbak (the aim is at most 1.05). Never asserted.
#
# Run (after building quillet-cli):
#   bench/database/maintenance_bench.sh [BIN_DIR] [ROWS]
# BIN_DIR defaults to build/bin, ROWS to 1000000. Or build the target
# `bench_maintenance`.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" maintenance "$@"
rows=${2:-1000000}

db="$work/fb/data/big.fdb"
read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
create_insert_template "$db"
gfix -write async "$db"
isql-fb -q -user SYSDBA -password x "$db" > /dev/null <<SQL
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= $rows) DO BEGIN
    INSERT INTO T (ID, NAME, AMOUNT, CREATED) VALUES (:I, 'name ' || :I, :I + 0.25, DATE '2015-06-08');
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL

server="127.0.0.1/$port"
login="-user SYSDBA -password $password"
fbk="$work/fb/data/big.fbk"
restored="$work/fb/data/restored.fdb"

ratio() { # ratio of the first command's mean to the second's, from hyperfine's JSON
  /usr/bin/python3 - "$@" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(f"  quillet-cli {r[0]['mean']*1000:.0f} ms, gbak {r[1]['mean']*1000:.0f} ms, "
      f"ratio {r[0]['mean'] / r[1]['mean']:.3f}")
PY
}

echo "backup ($rows rows, TCP):"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/backup.json" \
  "$cli backup --database $server:$db --file $fbk --user SYSDBA --password $password" \
  "gbak -b -se $server:service_mgr $db $fbk $login" > /dev/null
ratio "$work/backup.json"

echo "restore ($rows rows, TCP):"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/restore.json" \
  "$cli restore --file $fbk --database $server:$restored --replace --user SYSDBA --password $password" \
  "gbak -c -rep -se $server:service_mgr $fbk $restored $login" > /dev/null
ratio "$work/restore.json"
