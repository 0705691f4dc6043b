#pragma once
// What the writers of a whole result (CSV, JSON, INSERT statements) share:
// the text of the rows is gathered in a buffer and written out in pieces of
// about a megabyte, each write checked. The rows stream from the statement
// to the stream; none is kept once written.

#include "statement.h"

#include <QByteArray>
#include <cstdio>

namespace quillet::db {

class ResultOutput {
public:
    // Writes to an open stream; the writer flushes but never closes it.
    explicit ResultOutput(std::FILE *out);
    // Flushes what is left; a failure cannot be reported from here, so
    // callers flush themselves first.
    virtual ~ResultOutput();
    ResultOutput(const ResultOutput &) = delete;
    ResultOutput &operator=(const ResultOutput &) = delete;

    // The whole result of an executed statement; the number of rows.
    virtual qint64 writeResult(SqlStatement &statement) = 0;
    // Raises EInOutError when the stream refuses the bytes.
    void flush();

protected:
    // After each row: writes the buffer out once it is large enough.
    void rowWritten()
    {
        if (m_buffer.size() >= kFlushAt)
            flush();
    }

    static constexpr qsizetype kFlushAt = 1 << 20;
    QByteArray m_buffer;

private:
    std::FILE *m_out;
};

} // namespace quillet::db
