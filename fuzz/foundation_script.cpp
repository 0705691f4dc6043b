// Arbitrary bytes as a script file: the encoding guess and the decoding by
// each choice answer without failing, and agree with each other.
#include "scriptfile.h"

#include <cstdint>
#include <cstdlib>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const EncodingReport report = guessEncoding(bytes);
    const bool invalid = report.firstInvalid >= 0;
    if (invalid != (report.guess == EncodingGuess::Windows1252 || report.guess == EncodingGuess::Mixed))
        std::abort();
    if (invalid && (report.firstInvalid >= bytes.size() || report.firstInvalidLine < 1 ||
                    report.firstInvalidLine != lineAtOffset(bytes, report.firstInvalid)))
        std::abort();
    // What the guess calls UTF-8 is what Qt's decoder takes without a replacement.
    if (report.guess == EncodingGuess::Utf8 && QString::fromUtf8(bytes).toUtf8() != bytes)
        std::abort();

    for (ScriptEncoding e : {ScriptEncoding::Detect, ScriptEncoding::Utf8, ScriptEncoding::Windows1252}) {
        const ScriptFile r = decodeScript(bytes, QStringLiteral("f.sql"), e);
        if (r.ok() != r.message.isEmpty())
            std::abort();
        if (r.ok() && r.lines.join(QString()).contains(QChar(0)))
            std::abort();
        if (r.problem == ScriptFile::MixedEncoding && e != ScriptEncoding::Detect)
            std::abort();
    }
    return 0;
}
