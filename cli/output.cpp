// Where a command's result goes: standard output, written as the command goes
// with every write checked, or with --output FILE a stream in memory saved
// whole when the command is done, so a failed run leaves the old file as it
// was.

#include "commands.h"

#include "exceptions.h"
#include "filesave.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quillet::cli {

namespace {

std::FILE *g_out = nullptr;
char *g_memory = nullptr;
size_t g_memorySize = 0;
QString g_file;

[[noreturn]] void writeFailed(int error)
{
    throw EInOutError(QStringLiteral("Cannot write the output: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void openOutput(const Options &options)
{
    g_file = options.output;
    if (g_file.isEmpty()) {
        g_out = stdout;
        return;
    }
    g_out = open_memstream(&g_memory, &g_memorySize);
    if (!g_out)
        writeFailed(errno);
}

std::FILE *outputStream()
{
    return g_out ? g_out : stdout;
}

void writeOut(const QByteArray &bytes)
{
    std::FILE *out = outputStream();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()))
        writeFailed(errno);
}

void writeOut(const QString &text)
{
    writeOut(text.toUtf8());
}

void finishOutput(bool keep)
{
    std::FILE *out = outputStream();
    if (g_file.isEmpty()) {
        // A write the buffer took may fail only here (a full disk, a closed pipe).
        errno = 0;
        if (std::fflush(out) != 0 || std::ferror(out))
            writeFailed(errno ? errno : EIO);
        return;
    }
    const bool failed = std::fclose(out) != 0;
    const int error = errno;
    g_out = nullptr;
    const QByteArray bytes(g_memory, qsizetype(g_memorySize));
    std::free(g_memory);
    g_memory = nullptr;
    if (failed)
        writeFailed(error);
    if (keep)
        saveFileAtomically(g_file, bytes);
}

} // namespace quillet::cli
