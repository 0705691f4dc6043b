#pragma once
// A connected session on a database file and a workbench opened on it the
// way the main window opens it, for the window tests.

#include "connectionsession.h"
#include "dialogs.h"
#include "globals.h"
#include "scriptsql.h"
#include "testenv.h"
#include "windowcontext.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace quillet::test {

constexpr int kDeadlineMs = 60000;

// Answers file choosers from a queue and records every request.
struct Answers {
    QStringList choices;
    void install()
    {
        ui::requests().clear();
        ui::setResponder([this](const ui::DialogRequest &r) -> QString {
            if (r.kind == ui::DialogKind::OpenFile || r.kind == ui::DialogKind::SaveFile
                || r.kind == ui::DialogKind::Text)
                return choices.isEmpty() ? QString() : choices.takeFirst();
            return r.kind == ui::DialogKind::YesNo ? QStringLiteral("yes") : QString();
        });
    }
    static QStringList messages()
    {
        QStringList out;
        for (const ui::DialogRequest &r : ui::requests())
            if (r.kind != ui::DialogKind::OpenFile && r.kind != ui::DialogKind::SaveFile
                && r.kind != ui::DialogKind::Text)
                out << r.text;
        return out;
    }
};

// The session, connected to a database (plain path or host/port:path).
struct Session {
    ConnectionSession session;

    bool connect(const profiles::ConnectionInputs &in)
    {
        QSignalSpy finished(&session, &ConnectionSession::connectFinished);
        session.ConfigureConnection(in);
        session.Connect();
        if (!finished.wait(kDeadlineMs))
            return false;
        return finished.first().at(0).toBool();
    }
    bool connectLocal(const QString &file)
    {
        profiles::ConnectionInputs in;
        in.type = QStringLiteral("Local");
        in.path = file;
        in.password = QStringLiteral("masterkey");
        return connect(in);
    }
};

// A workbench opened through the launcher's factory, with its first
// metadata load arrived.
struct Bench {
    WindowContext ctx;
    std::unique_ptr<TfrmScriptSQL> wb;

    Bench(ConnectionSession &session, const QString &projectFolder,
          const QString &connection = QStringLiteral("TESTE"))
    {
        ctx.session = &session;
        ctx.projectFolder = projectFolder;
        ctx.connectionName = connection;
        QDir().mkpath(ctx.connectionFolder());
    }
    bool open()
    {
        wb.reset(createWorkbench(ctx));
        QSignalSpy loaded(wb.get(), &TfrmScriptSQL::metadataLoaded);
        wb->show();
        return loaded.wait(kDeadlineMs);
    }
    template <typename T>
    T *get(const char *name) const
    {
        T *c = wb->findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
};

} // namespace quillet::test
