#!/usr/bin/env bash
# Window-thread stalls while the connection session works (see ui_latency.cpp).
#   bench/ui/ui_latency.sh [BIN_DIR] [STATEMENTS]
set -euo pipefail
source "$(dirname "$0")/../database/bench_common.sh" ui "$@"
count=${2:-20000}
write_inserts "$count" "$work/inserts.sql"
create_insert_template "$work/template.fdb"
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
