#!/usr/bin/python3
"""Procedures for the dependencies and search benchmark, run after
meta_schema.py on a schema of as many tables: procedure Q<n> reads table
T<n>, calls Q<n-1> (a chain a thousand deep) and has comments and strings
in its multi-line body. Writes the script to standard output.

    find_procs.py PROCEDURES
"""
import sys
n = int(sys.argv[1])
print("SET TERM ^ ;")
for i in range(1, n + 1):
    call = (f"  SELECT TOTAL FROM Q{i - 1:04d}(:P_ID) INTO :C; -- the one before\n" if i > 1 else "")
    print(f"CREATE PROCEDURE Q{i:04d} (P_ID INTEGER)\nRETURNS (TOTAL NUMERIC(15,2))\nAS\n"
          f"  DECLARE VARIABLE C NUMERIC(15,2) = 0;\n"
          f"BEGIN\n  /* Sums the amounts of T{i:04d} for one parent */\n"
          f"  SELECT SUM(AMOUNT) FROM T{i:04d} WHERE PARENT_ID = :P_ID INTO :TOTAL;\n"
          f"{call}"
          f"  IF (TOTAL IS NULL) THEN\n    TOTAL = 0; -- 'none found'\n"
          f"  TOTAL = TOTAL + COALESCE(C, 0);\n  SUSPEND;\nEND^")
print("SET TERM ; ^")
print("COMMIT;")
