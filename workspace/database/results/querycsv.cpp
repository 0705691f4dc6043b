/*
 * Turns a result into CSV text in m_buffer: writeResult sends the column aliases through field and
 * endRow, then builds the data rows itself. For those, column::appendCsv gets the first try at a
 * value and appendField takes what it declines.
 */
#include "querycsv.h"

#include "columndecoder.h"

namespace quillet::db {

void CsvWriter::appendField(QByteArray &out, QStringView text, bool null)
{
    if (null)
        return;
    if (text.isEmpty()) {
        out.append("\"\"", 2);
        return;
    }
    bool ascii = true;
    bool quote = false;
    // One pass picks the route: unquoted ASCII is narrowed unit by unit, other unquoted text goes
    // through toUtf8, and a,"b becomes "a,""b".
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            ascii = false;
        else if (u == u',' || u == u'"' || u == u'\n' || u == u'\r')
            quote = true;
    }
    if (!quote) {
        if (ascii) {
            const qsizetype at = out.size();
            out.resize(at + text.size());
            char *p = out.data() + at;
            for (QChar c : text)
                *p++ = char(c.unicode());
        } else {
            out.append(text.toUtf8());
        }
        return;
    }
    out.append('"');
    const QByteArray bytes = text.toUtf8();
    // Scanning UTF-8 bytes for the quote works because multi-byte sequences hold no byte below
    // 0x80.
    for (char c : bytes) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

void CsvWriter::field(QStringView text, bool null)
{
    if (m_rowStarted)
        m_buffer.append(',');
    m_rowStarted = true;
    appendField(m_buffer, text, null);
}

void CsvWriter::endRow()
{
    m_buffer.append('\n');
    m_rowStarted = false;
    rowWritten();
}

qint64 CsvWriter::writeResult(SqlStatement &statement)
{
    const int n = statement.columnCount();
    for (int i = 0; i < n; ++i)
        field(statement.column(i).alias);
    endRow();
    qint64 rows = 0;
    while (statement.fetch()) {
        for (int i = 0; i < n; ++i) {
            // The comma precedes the NULL test, so a NULL still takes its place in the row.
            if (i > 0)
                m_buffer.append(',');
            if (statement.isNull(i) || column::appendCsv(m_buffer, statement.sqlvar(i)))
                continue;
            appendField(m_buffer, statement.text(i));
        }
        m_buffer.append('\n');
        rowWritten();
        ++rows;
    }
    flush();
    return rows;
}

} // namespace quillet::db
