#pragma once
// Reading the generator register "Generators.Generators": one section per
// table, one header per field, with the keys "Campo", "Generator",
// "Procedure", "Code" and "Status".

#include "inimanager.h"

#include <QString>
#include <QStringList>

namespace quillet::workbench {

// "Não gerado" without a section for the table, " Não gerado." without a
// status for the field, otherwise the stored status, trimmed.
QString GenStatus(TIniManager &registerStore, const QString &table, const QString &field);

// The history entries table + "(" + field + ")", sections and headers in
// register order, deleted ones skipped, each once ignoring letter case.
QStringList generatorEntries(TIniManager &registerStore);

} // namespace quillet::workbench
