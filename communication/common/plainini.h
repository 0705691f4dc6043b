#pragma once
// Plain INI files of the communication windows ("SMTPConfig.ini",
// "CheckLan.ini") in the standard Windows layout: values are kept as written
// (no quoting, a comma is not a list), keys are written in the order their
// window declares, and a file that can hold a password is kept readable by
// its owner only, in a folder only its owner can enter.
//
// The file is saved like every other file of the program (checked writes,
// synced, renamed over the old one); QSettings is not used, since its own
// save reports success after a failed flush.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace quillet::comm {

class PlainIni {
public:
    // Reads fileName when it exists. keyOrder lists "Section/Key" in the
    // order they are written; keys read with another letter case are matched
    // to these names, as Windows does.
    PlainIni(const QString &fileName, const QStringList &keyOrder);

    const QString &fileName() const { return m_fileName; }
    // Keys are "Section/Key"; values are text.
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);

    // Writes the file. With ownerOnly, the file is 0600 and its folder 0700.
    // False, with the system's reason in *error, when it was not written:
    // the old file is left as it was.
    [[nodiscard]] bool save(bool ownerOnly, QString *error = nullptr) const;

private:
    // The file's text for the given values, and the values of a text.
    static QByteArray render(const QMap<QString, QString> &values, const QStringList &keyOrder);
    static QMap<QString, QString> parse(const QByteArray &text, const QStringList &keyOrder);

    QString m_fileName;
    QStringList m_keyOrder;
    QMap<QString, QString> m_values;
};

// Opens fileName as a plain INI file (see PlainIni).
std::unique_ptr<PlainIni> openPlainIni(const QString &fileName, const QStringList &keyOrder);

} // namespace quillet::comm
