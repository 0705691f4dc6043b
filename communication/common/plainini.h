#pragma once
// Plain INI files of the communication windows ("SMTPConfig.ini",
// "CheckLan.ini") through QSettings, in the standard Windows layout: values
// are kept as written (no quoting, a comma is not a list), keys are written
// in the order their window declares, and a file that can hold a password is
// created readable by its owner only.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillet::comm {

// Opens fileName as a plain INI file. keyOrder lists "Section/Key" in the
// order they are written; keys read with another letter case are matched to
// these names, as Windows does.
std::unique_ptr<QSettings> openPlainIni(const QString &fileName, const QStringList &keyOrder);

// Writes the settings to disk. With ownerOnly, a new file is created 0600 and
// an existing one is set to 0600 before the values go in. False when the
// file could not be written.
bool savePlainIni(QSettings &settings, bool ownerOnly);

} // namespace quillet::comm
