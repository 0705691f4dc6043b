#pragma once
// Writes query results as CSV: a header line with the column names, one line
// per row, fields separated by commas and lines ended by LF. A field holding a
// comma, a double quote, CR or LF is enclosed in double quotes with inner
// quotes doubled (RFC 4180); an empty text is written as "" so that it stays
// apart from NULL, which is written as nothing. Output is UTF-8.

#include "resultoutput.h"

namespace quillet::db {

class CsvWriter : public ResultOutput {
public:
    using ResultOutput::ResultOutput;

    void field(QStringView text, bool null = false);
    void endRow();

    // The header and every row of an executed statement; the number of rows.
    qint64 writeResult(SqlStatement &statement) override;

    // Appends one field's CSV form to a buffer (for callers that build text).
    static void appendField(QByteArray &out, QStringView text, bool null = false);

private:
    bool m_rowStarted = false;
};

} // namespace quillet::db
