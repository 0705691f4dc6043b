/*
 * Reads a script file into lines of text, or answers with the problem, a message and, where known,
 * the line. readScriptFile checks the file's kind and size, collects the bytes and passes them to
 * decodeScript, which settles the encoding, rejects NUL characters and splits the lines. The
 * failures checked here come back as a ScriptFile built by refused(), which carries no script
 * lines, so callers must look at the problem before using them.
 */
#include "scriptfile.h"

#include <QFile>

#include <sys/stat.h>

namespace quillet {

namespace {

ScriptFile refused(ScriptFile::Problem problem, QString message, int line = 0)
{
    ScriptFile r;
    r.problem = problem;
    r.message = std::move(message);
    r.line = line;
    return r;
}

} // namespace

ScriptFile decodeScript(const QByteArray &bytes, const QString &fileName, ScriptEncoding encoding)
{
    ScriptFile r;
    QString text;
    const EncodingReport report = guessEncoding(bytes);
    // A Marked guess overrides the encoding the caller asked for. Mixed content is refused only
    // under Detect; when UTF-8 is demanded, fromUtf8 puts replacement characters where bytes are
    // invalid.
    if (report.guess == EncodingGuess::Marked || encoding == ScriptEncoding::Detect) {
        if (report.guess == EncodingGuess::Mixed) {
            // Without the cast, a byte such as 0xE9 would be negative where char is signed, and
            // the message would not show E9.
            const auto byte = static_cast<unsigned char>(bytes[report.firstInvalid]);
            return refused(ScriptFile::MixedEncoding,
                           QStringLiteral("\"%1\" line %2: byte 0x%3 is not UTF-8, while other "
                                          "characters of the file are; its encoding is unclear")
                               .arg(fileName)
                               .arg(report.firstInvalidLine)
                               .arg(QString::number(byte, 16).toUpper()),
                           report.firstInvalidLine);
        }
        text = decodeText(bytes, &r.encoding, Utf8Detection::On);
    } else if (encoding == ScriptEncoding::Utf8) {
        r.encoding = TextEncoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        r.encoding = TextEncoding::Windows1252;
        text = decodeWindows1252(bytes);
    }
    // Searched after decoding, so the offset counts characters of the same text that lineAtOffset
    // walks.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) {
        const int line = lineAtOffset(QStringView(text), nul);
        return refused(ScriptFile::NulCharacter,
                       QStringLiteral("\"%1\" line %2: NUL character; a script holds no binary data")
                           .arg(fileName)
                           .arg(line),
                       line);
    }
    r.lines = splitLines(text);
    return r;
}

ScriptFile readScriptFile(const QString &fileName, ScriptEncoding encoding, qint64 maxSize)
{
    const auto notRegular = [&] {
        return refused(ScriptFile::NotRegular, QStringLiteral("\"%1\" is not a regular file").arg(fileName));
    };
    // Before opening too: opening a named pipe waits for a writer.
    struct stat st {};
    // A failed stat is not reported here; the open below then fails with the system's reason, for
    // example for a missing file.
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegular();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return refused(ScriptFile::CannotOpen,
                       QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    // Asked of the opened file, so what is read is what was checked.
    if (::fstat(f.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return notRegular();
    const auto tooLarge = [&] {
        return refused(ScriptFile::TooLarge,
                       QStringLiteral("\"%1\" is larger than %2 MiB; split the script")
                           .arg(fileName)
                           .arg(maxSize / (1024 * 1024)));
    };
    // The limit itself is allowed: with maxSize 1048576 a file of exactly that many bytes passes
    // and one byte more is refused. Checking first also bounds the reserve below.
    if (st.st_size > maxSize)
        return tooLarge();
    // A file that grows while it is read stops at the limit too.
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[1 << 16];
    qint64 n;
    while ((n = f.read(chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, qsizetype(n));
        // Checked after each chunk, so at most 64 KiB beyond the limit is ever held.
        if (bytes.size() > maxSize)
            return tooLarge();
    }
    // read() gives 0 at the end and -1 on failure. Without this test, a script cut short by a read
    // error would be decoded as if it were complete.
    if (n < 0)
        return refused(ScriptFile::CannotOpen,
                       QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
    return decodeScript(bytes, fileName, encoding);
}

} // namespace quillet
