#!/usr/bin/env bash
# The server monitor's refresh: 50 attachments on a private server, one read
# of the monitoring tables timed on the database worker, as a ratio to the
# monitor window's 2 s refresh interval.
#
#   bench/database/monitor_bench.sh [BUILD/bin] [ATTACHMENTS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh" monitor "$@"
attachments=${2:-50}
[ -x "$bin/bench_monitor" ] || { echo "bench_monitor not found in $bin" >&2; exit 1; }

read -r port _ < <("$src/scripts/fbserver.sh" start "$work/fb" "$password")
db="$work/fb/data/monitor.fdb"
name="127.0.0.1/$port:$db"
isql-fb -q -user SYSDBA -password "$password" > /dev/null <<SQL
CREATE DATABASE '$name' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;
COMMIT;
SQL
echo "== monitor refresh, TCP loopback, $attachments attachments"
"$bin/bench_monitor" --database "$name" --user SYSDBA --password "$password" --attachments "$attachments"
