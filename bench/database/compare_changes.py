#!/usr/bin/python3
"""Fifty changes to the metadata benchmarks' schema (meta_schema.py), for the
comparison benchmark's second database: columns added, defaults changed,
indices made, triggers switched off and procedure bodies changed, one in
tables spread evenly (triggers and procedures are on every tenth table).
Writes the script to standard output.

    compare_changes.py TABLES
"""
import sys
step = max(int(sys.argv[1]) // 50, 1)
for i in range(1, 51):
    kind = i % 5
    n = i * step if kind < 3 else max(10, i * step // 10 * 10)
    t = f"T{n:04d}"
    if kind == 0:
        print(f"ALTER TABLE {t} ADD EXTRA_{i} INTEGER;")
    elif kind == 1:
        print(f"ALTER TABLE {t} ALTER NAME SET DEFAULT 'other';")
    elif kind == 2:
        print(f"CREATE INDEX IX_EXTRA_{i} ON {t} (AMOUNT);")
    elif kind == 3:
        print(f"ALTER TRIGGER {t}_BI INACTIVE;")
    else:
        print("SET TERM ^ ;")
        print(f"ALTER PROCEDURE P{n:04d} (P_ID INTEGER)\nRETURNS (NAME VARCHAR(60), AMOUNT NUMERIC(15,2))\n"
              f"AS\nBEGIN\n  FOR SELECT NAME, AMOUNT * 2 FROM {t} WHERE ID = :P_ID INTO :NAME, :AMOUNT DO\n"
              f"    SUSPEND;\nEND^")
        print("SET TERM ; ^")
print("COMMIT;")
