#pragma once
// Helpers shared by the settings tests: a temporary folder with the event log
// pointed into it, and reading back what was written.

#include "eventlog.h"
#include "inimanager.h"
#include "myexception.h"
#include "testenv.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace quillet::test {

struct SettingsEnv {
    TestEnv env;

    SettingsEnv()
    {
        // The manager line carries the application's title.
        QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
        LogFileName = env.file(QStringLiteral("Log.log"));
        PendingLog().clear();
    }

    QString folder() const { return env.path(); }
    QString file(const QString &name) const { return env.file(name); }

    QStringList logLines() const
    {
        return QFileInfo::exists(LogFileName) ? readTextLines(LogFileName) : QStringList();
    }
    bool logHas(const QString &line) const { return logLines().contains(line); }

    // Writes lines (CR LF, Windows-1252) as a file of the store.
    void writeStore(const QString &name, const QStringList &lines) const
    {
        writeTextLines(file(name), lines);
    }
    std::unique_ptr<TIniManager> open(const QString &baseName, const QString &ext = QStringLiteral(".iniEx")) const
    {
        return std::make_unique<TIniManager>(folder(), baseName, ext);
    }
};

} // namespace quillet::test
