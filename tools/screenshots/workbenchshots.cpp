/*
 * Creates a small database file, connects a session to it and hands the live windows to the
 * caller's save function. saveWorkbenchShots first runs createSampleDatabase, which uses a
 * connection of its own and closes it before the session opens the same file. Connecting and
 * metadata loading report through signals, so waitFor runs a local event loop between these steps.
 * A failure there ends the run with a message on stderr, while a failed save only turns the result
 * false and the next picture is still taken.
 */
#include "workbenchshots.h"

#include "codeblockswindow.h"
#include "connection.h"
#include "connectionsession.h"
#include "globals.h"
#include "scriptrunner.h"
#include "scriptsql.h"
#include "scriptspage.h"
#include "sqleditor.h"
#include "treepage.h"
#include "windowcontext.h"

#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace quillet {

namespace {

// The order matters: the role, generator and tables come before the grant, trigger and foreign key
// that name them. SET TERM makes ^ the terminator around the trigger, so the semicolons inside its
// body do not end the statement.
const QStringList kSample{
    "CREATE ROLE VENDEDOR;",
    "CREATE GENERATOR GEN_CLIENTES;",
    "CREATE EXCEPTION E_SALDO 'Saldo insuficiente';",
    "CREATE TABLE CLIENTES (ID INTEGER NOT NULL, NOME VARCHAR(60) NOT NULL, CIDADE VARCHAR(40),",
    "  LIMITE NUMERIC(15,2) DEFAULT 0, CONSTRAINT PK_CLIENTES PRIMARY KEY (ID));",
    "CREATE TABLE PEDIDOS (CLIENTE_ID INTEGER NOT NULL, NUMERO INTEGER NOT NULL, EMISSAO DATE,",
    "  TOTAL NUMERIC(15,2), CONSTRAINT PK_PEDIDOS PRIMARY KEY (CLIENTE_ID, NUMERO),",
    "  CONSTRAINT FK_PEDIDOS_CLIENTE FOREIGN KEY (CLIENTE_ID) REFERENCES CLIENTES (ID));",
    "CREATE TABLE PRODUTOS (ID INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(80), PRECO NUMERIC(15,2));",
    "CREATE VIEW V_PEDIDOS AS SELECT C.NOME, P.NUMERO, P.TOTAL FROM PEDIDOS P JOIN CLIENTES C ON C.ID = P.CLIENTE_ID;",
    "SET TERM ^ ;",
    "CREATE TRIGGER CLIENTES_BI FOR CLIENTES ACTIVE BEFORE INSERT POSITION 0 AS",
    "BEGIN",
    "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_CLIENTES, 1);",
    "END^",
    "SET TERM ; ^",
    "GRANT SELECT, INSERT ON PEDIDOS TO VENDEDOR;",
    "COMMIT;",
};


// Waits for a signal with a deadline (no test library here).
template <typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, int ms = 60000)
{
    // The signal has to arrive after this call: one emitted before the connect below goes unseen,
    // and the wait then lasts the full ms.
    QEventLoop loop;
    bool arrived = false;
    auto c = QObject::connect(sender, signal, &loop, [&] {
        // Signal and timer both quit the loop, so this flag is what tells an arrival from a
        // timeout.
        arrived = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return arrived;
}

} // namespace

void createSampleDatabase(const QString &file, const QStringList &script)
{
    db::DatabaseConnection c;
    c.setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    c.setDatabaseName(file);
    c.setUserName(QStringLiteral("SYSDBA"));
    c.setPassWord(QStringLiteral("masterkey"));
    c.setSQLDialect(3);
    c.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=WIN1252")});
    c.createDatabase(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'masterkey' "
                                    "DEFAULT CHARACTER SET WIN1252").arg(file), 3);
    // tr is given the address of c, and runner that of tr. Declared in this order they are
    // destroyed in reverse, so neither outlives what it was given.
    db::DatabaseTransaction tr;
    tr.setDataBase(&c);
    db::ScriptRunner runner;
    runner.setTransaction(&tr);
    runner.setScript(script);
    runner.ExecuteScript();
    tr.Commit();
    c.setConnected(false);
}

bool saveWorkbenchShots(const QString &folder, const SaveWindow &save)
{
    const QString file = QDir(folder).filePath(QStringLiteral("VENDAS.FDB"));
    try {
        createSampleDatabase(file, kSample);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot make the sample database: %s\n", e.what());
        return false;
    }
    ConnectionSession session;
    profiles::ConnectionInputs in;
    in.type = QStringLiteral("Local");
    in.path = file;
    in.password = QStringLiteral("masterkey");
    session.ConfigureConnection(in);
    session.Connect();
    // connectFinished only says that the attempt has ended; isUsable tells whether it succeeded.
    if (!waitFor(&session, &ConnectionSession::connectFinished) || !session.isUsable()) {
        std::fprintf(stderr, "cannot connect to the sample database\n");
        return false;
    }
    WindowContext ctx;
    ctx.session = &session;
    ctx.projectFolder = folder;
    ctx.connectionName = QStringLiteral("VENDAS");
    QDir().mkpath(ctx.connectionFolder());
    bool ok = true;
    {
        // The enclosing block destroys the workbench and the code-blocks window before the session
        // disconnects.
        std::unique_ptr<TfrmScriptSQL> wb(createWorkbench(ctx));
        if (!waitFor(wb.get(), &TfrmScriptSQL::metadataLoaded)) {
            std::fprintf(stderr, "the workbench did not load\n");
            return false;
        }
        QTreeWidget *tree = wb->TreeView;
        QTreeWidgetItem *top = tree->topLevelItem(0);
        for (int i = 0; i < top->childCount(); ++i) {
            QTreeWidgetItem *group = top->child(i);
            if (!group->text(0).startsWith(QStringLiteral("Tables:")))
                continue;
            tree->expandItem(group);
            // Needs at least one table in the group; the sample script creates three.
            QTreeWidgetItem *table = group->child(0);
            tree->expandItem(table);
            tree->expandItem(table->child(0));
            tree->setCurrentItem(table);
        }
        // With &= the save runs even when ok is already false, which && would skip.
        ok &= save(wb.get(), QStringLiteral("workbench.png"));
        wb->cxPageControlMaster->setCurrentIndex(2);
        auto *scripts = qobject_cast<workbench::ScriptsPage *>(wb->page(2));
        scripts->cxtextedtSCTitle->setText(QStringLiteral("Reajuste de limites"));
        scripts->advMemoProcTrig->setTextLines({"UPDATE CLIENTES SET LIMITE = LIMITE * 1.1", "WHERE CIDADE = 'Recife';",
                                                "COMMIT WORK;"});
        ok &= save(wb.get(), QStringLiteral("workbench-scripts.png"));

        // A stack object with a parent: it is declared after wb, so it is destroyed first and
        // leaves its parent's child list before wb deletes its children.
        TfrmCodeBlocks blocks(wb.get());
        blocks.p_CodeBlocks = wb->FCodeBlocks.get();
        blocks.Inicializar();
        blocks.cxTextEditTitle->setText(QStringLiteral("Clientes ativos"));
        blocks.advMemoProcTrig->setTextLines({"SELECT ID, NOME", "FROM CLIENTES", "WHERE LIMITE > 0;"});
        blocks.cxlstBoxLista->setCurrentRow(1);
        // setCurrentRow does not emit itemClicked, so the click is raised by hand to run whatever
        // is connected to it.
        emit blocks.cxlstBoxLista->itemClicked(blocks.cxlstBoxLista->item(1));
        ok &= save(&blocks, QStringLiteral("code-blocks.png"));
    }
    session.Disconnect();
    return ok;
}

} // namespace quillet
