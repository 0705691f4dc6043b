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

// A blob cell whose contents are read only when someone opens it: its id
// and whether it holds text.
struct BlobRef {
    ISC_QUAD id{};
    bool text = false;
};

// Reads a blob's bytes by its id.
using BlobReader = std::function<QByteArray(const ISC_QUAD &id)>;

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

} // namespace column
} // namespace quillet::db

Q_DECLARE_METATYPE(quillet::db::column::BlobRef)
