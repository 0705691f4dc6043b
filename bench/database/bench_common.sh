# Shared start of the database benchmarks; sourced after `set -euo pipefail`
# with the benchmark's name as $1 and its command-line arguments after it.
# Sets src, bin, cli, work (a temporary folder removed at exit, where the
# private server lives in $work/fb) and password, and exports FIREBIRD_LOCK.
bench_name=$1
shift
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=$(cd "${1:-$src/build/bin}" && pwd)
cli="$bin/quillet-cli"
[ -x "$cli" ] || { echo "quillet-cli not found in $bin" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed" >&2; exit 1; }

work=$(mktemp -d "/tmp/quillet-$bench_name-bench.XXXXXX")
password="bench$(date +%s%N | sha256sum | cut -c1-12)"
cleanup() {
  "$src/scripts/fbserver.sh" stop "$work/fb" || true
  rm -rf "$work"
}
trap cleanup EXIT
export FIREBIRD_LOCK="$work/lock"
mkdir -p "$FIREBIRD_LOCK"

# write_inserts COUNT FILE: a script of COUNT plain INSERTs into T, committed at the end.
write_inserts() {
  /usr/bin/python3 - "$1" > "$2" <<'PY'
import sys
n = int(sys.argv[1])
for i in range(1, n + 1):
    print(f"INSERT INTO T (ID, NAME, AMOUNT, CREATED) VALUES ({i}, 'name {i}', {i}.25, DATE '2015-06-08');")
print("COMMIT;")
PY
}

# create_insert_template FILE: an empty database holding the table T the INSERTs fill.
create_insert_template() {
  isql-fb -q -user SYSDBA -password x > /dev/null <<SQL
CREATE DATABASE '$1' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(18,2), CREATED DATE);
COMMIT;
SQL
}

# create_filled_table FILE ROWS: a database whose table T holds ROWS rows,
# filled on the server side.
create_filled_table() {
  isql-fb -q -user SYSDBA -password x > /dev/null <<SQL
CREATE DATABASE '$1' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;
CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(18,2), CREATED DATE);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN
  WHILE (I < $2) DO BEGIN
    I = I + 1;
    INSERT INTO T VALUES (:I, 'name ' || :I, :I + 0.25, DATE '2015-06-08' + MOD(:I, 1000));
  END
END^
SET TERM ;^
COMMIT;
SQL
}
