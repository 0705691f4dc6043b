// Deciphering arbitrary text either gives a result or throws EConvertError;
// enciphering any text deciphers back to it (codes 1 to 254).
#include "cipher.h"
#include "exceptions.h"
#include "installsettings.h"

#include <cstdint>
#include <cstdlib>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The keys the program uses, from its installation settings.
    static const QString key = InstallSettings::cipherBaseKey() + InstallSettings::cipherProfileKey();
    static const QString profileKey = InstallSettings::cipherProfileKey();
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    try {
        const QString plain = CipherText(QStringLiteral("D"), text, profileKey);
        if (text.size() >= 4 && plain.size() != (text.size() - 2) / 2)
            std::abort();
        for (QChar c : plain)
            if (c.unicode() > 255)
                std::abort();
    } catch (const EConvertError &) {
    }

    QString kept;
    for (QChar c : text)
        if (c.unicode() >= 1 && c.unicode() <= 254)
            kept += c;
    const QString enciphered = cipher::encipher(kept, key, data[0]);
    if (cipher::decipher(enciphered, key) != kept)
        std::abort();
    return 0;
}
