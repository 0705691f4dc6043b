/*
 * Gathers a result's text in a buffer and hands it to a C stream, turning a short write or a
 * failed fflush into an exception.
 */
#include "resultoutput.h"

#include <cerrno>
#include <cstring>

namespace quillet::db {

ResultOutput::ResultOutput(std::FILE *out) : m_out(out)
{
    m_buffer.reserve(kFlushAt + 4096);
}

ResultOutput::~ResultOutput()
{
    try {
        flush();
    } catch (...) {
        // a destructor cannot report it; callers flush themselves to see it
    }
}

void ResultOutput::flush()
{
    if (m_buffer.isEmpty())
        return;
    const size_t n = size_t(m_buffer.size());
    const size_t written = std::fwrite(m_buffer.constData(), 1, n, m_out);
    // Emptied before the check, so after a failure the destructor's flush finds nothing to write
    // twice.
    m_buffer.clear();
    if (written != n || std::fflush(m_out) != 0)
        throw EInOutError(QStringLiteral("Cannot write the output: %1")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace quillet::db
