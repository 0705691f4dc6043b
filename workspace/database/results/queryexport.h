#pragma once
// Writers of a whole result besides CSV, streaming row by row like it:
//
// JsonWriter: a JSON array with one object per row, keyed by the column
// names the result shows. A name an earlier column already has gets "_2",
// "_3", … (the first that no column of the result is called). Integers and exact decimals
// (NUMERIC/DECIMAL, BIGINT, INT128) are numbers written from their exact
// decimal text; floating numbers are the shortest text that reads back as
// the same value (NaN and infinities, which JSON cannot hold, are null).
// NULL is null, booleans true/false; dates, times and timestamps are
// ISO 8601 strings ("2024-01-31", "13:45:00.1234", "2024-01-31T13:45:00.1234");
// texts and text BLOBs are strings; binary BLOBs and OCTETS texts are base64
// strings. Output is UTF-8.
//
// InsertWriter: one "INSERT INTO table (columns) VALUES (…);" per row, each
// on a line, that the script runner reads back as the same rows. Names go
// through quoteIdentifier; texts are '…' with inner quotes doubled, control
// characters other than TAB and LF as ASCII_CHAR(n) (a script's lines would
// not keep them), long texts as pieces joined by || (cast to a BLOB for a
// BLOB column); dates, times and timestamps as DATE '…', TIME '…' and
// TIMESTAMP '…'; binary values as x'hex'; exact numbers as their decimal
// text; floating ones as integers when they are, else as an integer
// mantissa times a power of two, so the server reads back the same double
// (its reading of a decimal exponent literal is not always exact). NaN and
// infinities are refused naming the column. Output is UTF-8.

#include "resultoutput.h"

#include <QString>
#include <memory>
#include <vector>

namespace quillet::db {

enum class ExportFormat { Csv, Json, Insert };

// How a column's value is written, decided once from its description.
enum class ExportKind {
    Integer,    // SMALLINT, INTEGER, BIGINT with their scale
    Int128,     // 128-bit integer with its scale
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    ZonedTime,  // TIME WITH TIME ZONE
    ZonedStamp, // TIMESTAMP WITH TIME ZONE
    Boolean,
    Text,       // CHAR, VARCHAR
    Octets,     // CHAR, VARCHAR in character set OCTETS
    TextBlob,
    BinaryBlob, // every BLOB sub-type but text
    Null,       // an untyped NULL (SELECT NULL …)
    Array,      // left out of INSERT statements (with a comment); JSON refuses it
};

// The kinds of a statement's columns; raises EDatabaseError naming the first
// column whose type cannot be exported (types of newer servers).
std::vector<ExportKind> exportKinds(const SqlStatement &statement);

class JsonWriter : public ResultOutput {
public:
    using ResultOutput::ResultOutput;
    qint64 writeResult(SqlStatement &statement) override;

    // The object keys of these column names (duplicates made unique).
    static QStringList uniqueKeys(const QStringList &names);
    // Appends a JSON string literal.
    static void appendString(QByteArray &out, QStringView text);
};

class InsertWriter : public ResultOutput {
public:
    // table: the name as it is in the catalogue (quoted as needed here).
    InsertWriter(std::FILE *out, const QString &table);
    qint64 writeResult(SqlStatement &statement) override;

private:
    QString m_table;
};

// The table an INSERT export of the statement goes to when none is named:
// the one relation its columns come from. Raises EDatabaseError when the
// columns come from none (expressions only) or from several.
QString defaultInsertTable(const SqlStatement &statement);

// A table name as a user types it: unquoted it is upper-cased, in double
// quotes it is taken as it is (inner "" as one "). Empty when blank.
QString tableNameFromInput(const QString &input);

// The writer of a format (table: only for Insert, the catalogue name; empty
// takes defaultInsertTable).
std::unique_ptr<ResultOutput> makeResultWriter(ExportFormat format, std::FILE *out, SqlStatement &statement,
                                               const QString &table = QString());

} // namespace quillet::db
