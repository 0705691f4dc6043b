#pragma once
// The workbench pictures of quillet-screens: the workbench connected to a
// sample database (tree expanded on one table, its DDL shown) and the
// code-blocks window.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quillet {

using SaveWindow = std::function<bool(QWidget *window, const QString &name)>;

// Creates an embedded database file (SYSDBA, WIN1252) and runs the script's
// lines in it; raises the database errors.
void createSampleDatabase(const QString &file, const QStringList &script);
// Makes the sample database in folder, opens the windows and saves them.
bool saveWorkbenchShots(const QString &folder, const SaveWindow &save);
// compareshots.cpp: two sample databases compared in "Comparar bancos".
bool saveCompareShot(const QString &folder, const SaveWindow &save);

} // namespace quillet
