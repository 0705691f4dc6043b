// The "Comparar bancos" picture of quillet-screens: a sample sales database
// against its production copy, one change behind, compared on the embedded
// engine with the script written.

#include "comparesession.h"
#include "frmcompare.h"
#include "profiles.h"
#include "sqleditor.h"
#include "workbenchshots.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace quillet {

namespace {

// Builds two databases from SQL scripts, stores a connection profile for the production one, runs
// the comparison window on the pair and hands it to the caller's save function. Both sides start
// from the same schema and the development side gets a few more statements, so the differences
// found are exactly what those statements change. The window works asynchronously, so a local
// event loop waits for its result before the changed procedure is selected and the script
// generated. A step that fails prints its reason and makes the function return false.
const char kSchema[] =
    "CREATE GENERATOR GEN_CLIENTES;\n"
    "CREATE DOMAIN D_VALOR AS NUMERIC(15,2) DEFAULT 0 CHECK (VALUE >= 0);\n"
    "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, CIDADE VARCHAR(40),\n"
    "  LIMITE D_VALOR);\n"
    "CREATE TABLE PEDIDOS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE_ID INTEGER NOT NULL REFERENCES CLIENTES,\n"
    "  EMISSAO DATE DEFAULT CURRENT_DATE, TOTAL D_VALOR);\n"
    "CREATE VIEW V_PEDIDOS AS SELECT C.NOME, P.ID, P.TOTAL FROM PEDIDOS P JOIN CLIENTES C ON C.ID = P.CLIENTE_ID;\n"
    "CREATE PROCEDURE TOTAL_CLIENTE (CLIENTE INTEGER) RETURNS (TOTAL NUMERIC(15,2)) AS\n"
    "BEGIN\n"
    "  SELECT SUM(TOTAL) FROM PEDIDOS WHERE CLIENTE_ID = :CLIENTE INTO :TOTAL;\n"
    "  SUSPEND;\n"
    "END;\n";

// The development side: what production does not have yet.
const char kDevelopment[] =
    "ALTER TABLE CLIENTES ADD EMAIL VARCHAR(80);\n"
    "ALTER TABLE CLIENTES ALTER CIDADE TYPE VARCHAR(60);\n"
    "CREATE INDEX IX_PEDIDOS_EMISSAO ON PEDIDOS (EMISSAO);\n"
    "ALTER PROCEDURE TOTAL_CLIENTE (CLIENTE INTEGER) RETURNS (TOTAL NUMERIC(15,2)) AS\n"
    "BEGIN\n"
    "  SELECT COALESCE(SUM(TOTAL), 0) FROM PEDIDOS WHERE CLIENTE_ID = :CLIENTE INTO :TOTAL;\n"
    "  SUSPEND;\n"
    "END;\n";


} // namespace

// Needs a running application, for the window and the event loop, and an existing folder. The
// databases and the profile are left in that folder for the caller to remove.
bool saveCompareShot(const QString &folder, const SaveWindow &save)
{
    const QString development = QDir(folder).filePath(QStringLiteral("LOJA_DESENV.FDB"));
    const QString production = QDir(folder).filePath(QStringLiteral("LOJA_PRODUCAO.FDB"));
    try {
        // The scripts are handed over as separate lines. Development runs the shared schema first,
        // because its ALTER statements need the tables and the procedure to exist.
        createSampleDatabase(development, (QString::fromLatin1(kSchema) + QString::fromLatin1(kDevelopment)).split(u'\n'));
        createSampleDatabase(production, QString::fromLatin1(kSchema).split(u'\n'));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot make the comparison's databases: %s\n", e.what());
        return false;
    }
    profiles::ConnectionInputs target;
    target.path = production;
    target.password = QStringLiteral("masterkey");
    const std::unique_ptr<TIniManager> list = profiles::openFolderList(folder);
    const std::unique_ptr<TIniManager> profile = profiles::openProfile(folder, QStringLiteral("LOJA_PRODUCAO"));
    // The profile is written only if the list was, and either failure ends the run before a window
    // is built.
    if (!profiles::writeFolderList(*list, {QStringLiteral("LOJA_PRODUCAO")}, QStringLiteral("LOJA_PRODUCAO")) ||
        !profiles::writeProfile(*profile, QStringLiteral("LOJA_PRODUCAO"),
                                {target.kind, target.type, target.port, target.user, target.password, QString(),
                                 target.dialect, target.host, target.path})) {
        std::fprintf(stderr, "cannot write the comparison's profile\n");
        return false;
    }
    // Copied from the target so that the two sides differ in path alone; the lambda below keeps
    // its own copy for the session.
    profiles::ConnectionInputs source = target;
    source.path = development;
    compare::TfrmCompare w(std::make_unique<compare::CompareSession>([source](db::DatabaseConnection &c) {
                               compare::configureFromInputs(source, c);
                           }),
                           development, folder);
    QEventLoop wait;
    QObject::connect(&w, &compare::TfrmCompare::compared, &wait, &QEventLoop::quit);
    // Whichever comes first, the compared signal or 60 seconds, ends the wait. After a timeout
    // without a result, the check of diff() below turns it into a failure instead of a hang.
    QTimer::singleShot(60000, &wait, &QEventLoop::quit);
    w.btnCompare->click();
    wait.exec();
    if (!w.diff() || w.diff()->isEmpty()) {
        std::fprintf(stderr, "the comparison found nothing\n");
        return false;
    }
    // The changed procedure side by side, the script below.
    for (QTreeWidgetItem *item : w.treeDiff->findItems(QStringLiteral("TOTAL_CLIENTE"),
                                                       Qt::MatchExactly | Qt::MatchRecursive))
        w.treeDiff->setCurrentItem(item);
    w.btnGenerate->click();
    return save(&w, QStringLiteral("compare.png"));
}

} // namespace quillet
