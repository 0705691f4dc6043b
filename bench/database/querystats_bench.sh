#!/usr/bin/env bash
# Statistics benchmark: a 1,000-row query run 200 times through the query
# page's query with the run's statistics taken and 200 times without, the two
# interleaved, over TCP loopback to a private server that this script starts
# and stops, and through the embedded engine; the rows read in one fetch and
# in the grid's chunks of 256 (and once more with the "Estatísticas" panel
# shown, which reads the counters after every chunk). Prints the medians and
# the ratio with / without (the aim is at most 1.05, the panel's case aside).
# Never asserted.
#
# Run (after building bench_querystats and quillet-cli):
#   bench/database/querystats_bench.sh [BIN_DIR] [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" querystats "$@"
runs=${2:-200}

create_filled_table "$work/stats.fdb" 1000
sql="SELECT ID, NAME, AMOUNT, CREATED FROM T"

echo "== TCP loopback"
read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
cp "$work/stats.fdb" "$work/fb/data/stats.fdb"
"$bin/bench_querystats" --database "127.0.0.1/$port:$work/fb/data/stats.fdb" --user SYSDBA \
  --password "$password" --runs "$runs" "$sql"

echo "== embedded"
"$bin/bench_querystats" --database "$work/stats.fdb" --user SYSDBA --runs "$runs" "$sql"
