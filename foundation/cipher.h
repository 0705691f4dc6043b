#pragma once
// The light cipher for passwords kept in settings files: hexadecimal digits,
// a random start offset and a key of the installed base key followed by the
// caller's extra key. Obfuscation only, not protection.
//
// Characters are taken as 16-bit code units. Codes 1 to 254 come back
// unchanged; 0 and 255 come back as 255; a code above 255 is reduced modulo
// 255 while enciphering and so comes back as a different character (such a
// password does not survive a save; a key stays a plain text of one byte per
// character).

#include <QString>

namespace quillet {

// mode "C" enciphers, "D" deciphers (ASCII case ignored); any other mode and
// an empty text give "". Deciphering a pair that is not hexadecimal, or a
// text of one or two characters, throws EConvertError. A trailing odd digit
// is ignored. Throws EArgumentException when the key (installed base key +
// extra key) is empty or holds a character above 255.
QString CipherText(const QString &mode, const QString &text, const QString &extraKey);

namespace cipher {
// The same with the whole key given (CipherText uses the installed base key
// followed by extraKey); offset is the start offset for enciphering (0..255).
QString encipher(const QString &text, const QString &key, int offset);
QString decipher(const QString &text, const QString &key);
} // namespace cipher

} // namespace quillet
