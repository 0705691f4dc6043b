#!/usr/bin/env bash
# Maintenance benchmark: backup and restore of a 1,000,000-row database over
# TCP loopback to a private server this script starts and stops, through
# `quillet-cli backup` / `quillet-cli restore` and through
# `gbak -b|-c -se service_mgr` on the same files, runs interleaved (one of
# each in turn). The server does the work either way; prints each mean time and
# the ratio quillet-cli / gbak (the aim is at most 1.05). Never asserted.
#
# Run (after building quillet-cli):
#   bench/database/maintenance_bench.sh [BIN_DIR] [ROWS] [RUNS]
# BIN_DIR defaults to build/bin, ROWS to 1000000, RUNS to 7. Or build the target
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
fbk="$work/fb/data/big.fbk"
restored="$work/fb/data/restored.fdb"

# interleaved LABEL RUNS CMD_A -- CMD_B: runs A and B turn about (the machine's
# load then falls on both alike), prints both medians and their ratio.
interleaved() {
  /usr/bin/python3 - "$@" <<'PY'
import shlex, statistics, subprocess, sys, time
label, runs = sys.argv[1], int(sys.argv[2])
rest = sys.argv[3:]
split = rest.index("--")
a, b = rest[:split], rest[split + 1:]
def once(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start
once(a); once(b)  # warm-up
ta, tb = [], []
for _ in range(runs):
    ta.append(once(a))
    tb.append(once(b))
ma, mb = statistics.median(ta), statistics.median(tb)
print(f"{label}: quillet-cli {ma*1000:.0f} ms, gbak {mb*1000:.0f} ms (medians of {runs}), ratio {ma/mb:.3f}")
PY
}

runs=${3:-7}
interleaved "backup ($rows rows, TCP)" "$runs" \
  $cli backup --database "$server:$db" --file "$fbk" --user SYSDBA --password "$password" -- \
  gbak -b -se "$server:service_mgr" "$db" "$fbk" -user SYSDBA -password "$password"
interleaved "restore ($rows rows, TCP)" "$runs" \
  $cli restore --file "$fbk" --database "$server:$restored" --replace --user SYSDBA --password "$password" -- \
  gbak -c -rep -se "$server:service_mgr" "$fbk" "$restored" -user SYSDBA -password "$password"
