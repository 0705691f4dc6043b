#pragma once
// The one place where a column buffer (XSQLVAR) of a fetched row becomes a
// value or text: SqlStatement's value() and text(), the CSV writer's fast
// path and the result grid's display text all come here, so a type reads the
// same everywhere.

#include "fbclient.h"

#include <QByteArray>
#include <QVariant>
#include <functional>

namespace quillet::db {

class DatabaseConnection;

namespace column {

// Reads a blob's bytes by its id.
using BlobReader = std::function<QByteArray(const ISC_QUAD &id)>;

// Types newer servers send; the client library hands them over as they come.
constexpr int kInt128 = 32752;
constexpr int kTimestampTz = 32754;
constexpr int kTimeTz = 32756;
constexpr int kTimestampTzEx = 32748;
constexpr int kTimeTzEx = 32750;

// The column as a Qt value: integers, doubles, exact decimals as text, dates
// and times, text, text blobs as text, binary blobs as bytes; invalid for NULL.
QVariant value(const XSQLVAR &v, const DatabaseConnection &connection, const BlobReader &readBlob);
// The column as text the way a CSV file shows it ("" for NULL).
QString text(const XSQLVAR &v, const DatabaseConnection &connection, const BlobReader &readBlob);
// Appends the CSV field of the common types straight from the buffer (no
// QString on the way); false when text() must give it. NULL is not handled.
bool appendCsv(QByteArray &out, const XSQLVAR &v);
// The text of a value that value() gave, as text() gives it; binary values
// are cut to `binaryPreview` bytes (followed by "…") when that is not negative.
QString textOf(const QVariant &value, qsizetype binaryPreview = -1);

// Exact decimal text of a scaled integer.
QString scaledText(qint64 value, int scale);
// The same text appended to a buffer, without a QString.
void appendScaled(QByteArray &out, qint64 value, int scale);
// The most bytes a character of a character set (by id) takes.
int bytesPerChar(int charset);
// The length in characters of a CHAR column (its buffer is that many
// characters at the widest, the rest blanks).
qsizetype charLength(const XSQLVAR &v);
// Appends a date as YYYY-MM-DD; false (nothing appended) for a year outside
// 1..9999, which text() writes instead.
bool appendDate(QByteArray &out, ISC_DATE date);

} // namespace column
} // namespace quillet::db
