#pragma once
// The databases the maintenance tests work on: a small schema in the way of
// the sample employee database with known counts, and one big enough that
// its backup takes seconds.

#include "dbtest.h"
#include "statement.h"

namespace quillet::test {

using db::DatabaseConnection;
using db::DatabaseTransaction;
using db::SqlStatement;

// A small schema in the way of the sample employee database: departments,
// employees with a foreign key and a low-selectivity index, a view, a
// procedure, a generator and a check.
inline const char *const kSchema[] = {
    "CREATE GENERATOR GEN_EMP",
    "CREATE TABLE DEPARTMENT (DEPT_NO SMALLINT NOT NULL PRIMARY KEY, NAME VARCHAR(30) NOT NULL, "
    "BUDGET NUMERIC(15,2) CHECK (BUDGET >= 0))",
    "CREATE TABLE EMPLOYEE (EMP_NO INTEGER NOT NULL PRIMARY KEY, DEPT_NO SMALLINT REFERENCES DEPARTMENT, "
    "FULL_NAME VARCHAR(60), HIRED DATE, SALARY DOUBLE PRECISION, NOTES BLOB SUB_TYPE TEXT)",
    "CREATE INDEX IX_EMPLOYEE_DEPT ON EMPLOYEE (DEPT_NO)",
    "CREATE VIEW V_DEPT_SIZE (DEPT_NO, N) AS SELECT DEPT_NO, COUNT(*) FROM EMPLOYEE GROUP BY DEPT_NO",
    "CREATE PROCEDURE RAISE_ALL (PCT DOUBLE PRECISION) AS BEGIN "
    "UPDATE EMPLOYEE SET SALARY = SALARY * (1 + :PCT / 100); END",
};
inline constexpr int kDepartments = 7;
inline constexpr int kEmployees = 1000;

inline void execute(DatabaseConnection &c, DatabaseTransaction &tr, const QString &sql)
{
    SqlStatement::executeImmediate(c, tr, sql, 3);
    tr.Commit();
}

inline void createFixture(const QString &databaseName, const QString &user, const QString &password)
{
    DatabaseConnection c;
    configure(c, databaseName, user, password);
    c.createDatabase(createStatement(databaseName, user, password), 3);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    for (const char *sql : kSchema)
        execute(c, tr, QString::fromLatin1(sql));
    execute(c, tr,
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                           "WHILE (I < %1) DO BEGIN INSERT INTO DEPARTMENT VALUES (:I, 'Dept ' || :I, :I * 1000); "
                           "I = I + 1; END END")
                .arg(kDepartments));
    execute(c, tr,
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                           "WHILE (I < %1) DO BEGIN INSERT INTO EMPLOYEE VALUES (GEN_ID(GEN_EMP, 1), "
                           "MOD(:I, %2), 'Employee ' || :I, DATEADD(:I DAY TO DATE '2001-01-01'), :I * 1.5, "
                           "IIF(MOD(:I, 3) = 0, NULL, 'notes of ' || :I)); I = I + 1; END END")
                .arg(kEmployees)
                .arg(kDepartments));
    // Versions for the statistics to find.
    execute(c, tr, QStringLiteral("UPDATE EMPLOYEE SET FULL_NAME = FULL_NAME || '.' WHERE EMP_NO <= 10"));
}

// Two tables, one with 400,000 rows of 400 characters (about 200 MB).
inline void createBigDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    DatabaseConnection c;
    configure(c, databaseName, user, password);
    c.createDatabase(createStatement(databaseName, user, password), 3);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    execute(c, tr, QStringLiteral("CREATE TABLE A (ID INTEGER, S VARCHAR(400))"));
    execute(c, tr, QStringLiteral("CREATE TABLE B (ID INTEGER, S VARCHAR(400))"));
    execute(c, tr,
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400000) DO BEGIN "
                           "INSERT INTO A VALUES (:I, LPAD(:I, 400, UUID_TO_CHAR(GEN_UUID()))); "
                           "I = I + 1; END END"));
}

} // namespace quillet::test
