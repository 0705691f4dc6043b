#pragma once
// Writes query results as CSV: a header line with the column names, one line
// per row, fields separated by commas and lines ended by LF. A field holding a
// comma, a double quote, CR or LF is enclosed in double quotes with inner
// quotes doubled (RFC 4180); an empty text is written as "" so that it stays
// apart from NULL, which is written as nothing. Output is UTF-8.

#include "statement.h"

#include <QByteArray>
#include <cstdio>

namespace quillet::db {

class CsvWriter {
public:
    // Writes to an open stream; the writer flushes but never closes it.
    explicit CsvWriter(std::FILE *out);
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    void field(QStringView text, bool null = false);
    void endRow();
    // Raises EInOutError when the stream refuses the bytes.
    void flush();

    // The header and every row of an executed statement; the number of rows.
    qint64 writeResult(SqlStatement &statement);

    // Appends one field's CSV form to a buffer (for callers that build text).
    static void appendField(QByteArray &out, QStringView text, bool null = false);

private:
    std::FILE *m_out;
    QByteArray m_buffer;
    bool m_rowStarted = false;
};

} // namespace quillet::db
