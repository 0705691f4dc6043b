// Arbitrary bytes as a tagged settings file: decoded as the reader decodes a
// file, deciphered when they look enciphered, built into a store, rendered
// and read back. Only a conversion error may leave the reader.

#include "eventlog.h"
#include "exceptions.h"
#include "inimanager.h"
#include "tagfile.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace quillet;

namespace {

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

void readBack(const QStringList &lines)
{
    try {
        TIniManager again(QString(), lines, QStringLiteral("f"), QStringLiteral(".iniEx"));
        again.GetBody(QStringLiteral("d"), toNone, toNone);
    } catch (const EConvertError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Failures the reader logs go to a small log file that starts afresh each run.
    LogFileName = QDir(workDir().path()).filePath(QStringLiteral("Log.log"));
    QFile::remove(LogFileName);
    PendingLog().clear();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList lines = splitLines(decodeText(bytes));
    DecryptLinesIfEnciphered(lines);

    const TTagOrd order = size > 0 ? TTagOrd(data[0] % 3) : toNone;
    try {
        TIniManager m(QString(), lines, QStringLiteral("f"), QStringLiteral(".iniEx"));
        m.GetSectionList();
        for (const QString &name : m.p_SectionList()) {
            if (!m.GetSection(name))
                __builtin_trap(); // every listed section must be found again
            TIniSection *s = m.p_Section();
            s->GetKeyList();
            s->GetHeaderList();
            for (const QString &h : s->p_HeaderList()) {
                if (!s->GetHeader(h))
                    __builtin_trap();
                for (int i = 0; s->p_Header()->GetKey(i); ++i)
                    s->p_Header()->p_Key()->AsString();
            }
        }
        m.GetBody(QStringLiteral("d"), order, order);
        readBack(m.p_Body());
    } catch (const EConvertError &) {
    }
    return 0;
}
