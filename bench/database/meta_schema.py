#!/usr/bin/python3
"""The metadata benchmarks' schema: TABLES tables of 10 columns, each with a
primary key, a unique constraint and a foreign key to the table before it,
and a trigger and a procedure for every tenth table. Writes the script to
standard output.

    meta_schema.py TABLES
"""
import sys
n = int(sys.argv[1])
print("CREATE GENERATOR GEN_ID;")
for i in range(1, n + 1):
    cols = [f"ID INTEGER NOT NULL", f"PARENT_ID INTEGER", f"CODE VARCHAR(20) NOT NULL",
            f"NAME VARCHAR(60) DEFAULT 'none'", f"AMOUNT NUMERIC(15,2) DEFAULT 0",
            f"CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP", f"FLAG SMALLINT",
            f"NOTE BLOB SUB_TYPE TEXT", f"RATE DOUBLE PRECISION", f"DAY_ DATE"]
    print(f"CREATE TABLE T{i:04d} ({', '.join(cols)}, "
          f"CONSTRAINT PK_T{i:04d} PRIMARY KEY (ID), CONSTRAINT UQ_T{i:04d} UNIQUE (CODE));")
    if i > 1:
        print(f"ALTER TABLE T{i:04d} ADD CONSTRAINT FK_T{i:04d} FOREIGN KEY (PARENT_ID) "
              f"REFERENCES T{i - 1:04d} (ID) ON DELETE CASCADE;")
print("SET TERM ^ ;")
for i in range(10, n + 1, 10):
    print(f"CREATE TRIGGER T{i:04d}_BI FOR T{i:04d} ACTIVE BEFORE INSERT POSITION 0 AS\n"
          f"BEGIN\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_ID, 1);\nEND^")
    print(f"CREATE PROCEDURE P{i:04d} (P_ID INTEGER)\nRETURNS (NAME VARCHAR(60), AMOUNT NUMERIC(15,2))\nAS\n"
          f"BEGIN\n  FOR SELECT NAME, AMOUNT FROM T{i:04d} WHERE ID = :P_ID INTO :NAME, :AMOUNT DO\n"
          f"    SUSPEND;\nEND^")
print("SET TERM ; ^")
print("COMMIT;")
