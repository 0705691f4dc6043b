#!/usr/bin/env bash
# Window-thread stalls while the connection session works (see ui_latency.cpp).
#   bench/ui/ui_latency.sh [BIN_DIR] [STATEMENTS]
set -euo pipefail
source "$(dirname "$0")/../database/bench_common.sh" ui "$@"
count=${2:-20000}
/usr/bin/python3 - "$count" > "$work/inserts.sql" <<'PY'
import sys
n = int(sys.argv[1])
for i in range(1, n + 1):
    print(f"INSERT INTO T (ID, NAME, AMOUNT, CREATED) VALUES ({i}, 'name {i}', {i}.25, DATE '2015-06-08');")
print("COMMIT;")
PY
isql-fb -q -user SYSDBA -password x > /dev/null <<SQL
CREATE DATABASE '$work/template.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(18,2), CREATED DATE);
COMMIT;
SQL
isql-fb -q -user SYSDBA -password x > /dev/null <<SQL
CREATE DATABASE '$work/big.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;
CREATE TABLE BIG (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(18,2), CREATED DATE);
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN
  WHILE (I < 1000000) DO BEGIN
    INSERT INTO BIG VALUES (:I, 'name ' || :I, :I + 0.25, DATE '2015-06-08'); I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
QT_QPA_PLATFORM=offscreen "$bin/bench_ui_latency" "$cli" "$work/template.fdb" "$work/inserts.sql" "$work/big.fdb"
