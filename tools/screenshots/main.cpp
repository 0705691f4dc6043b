// quillet-screens OUTDIR: renders the program's windows offscreen, with
// sample content, into PNG files (the pictures of the README).
//
// Everything the windows write (settings, log, a sample project folder) goes
// into a temporary home folder that is removed at the end; nothing touches
// the user's own documents or any database.

#include "connectionsession.h"
#include "bdcreate.h"
#include "configscript.h"
#include "controlpanel.h"
#include "datamodule.h"
#include "dialogs.h"
#include "frmmonitor.h"
#include "frmnotes.h"
#include "frmusers.h"
#include "notecreatepage.h"
#include "notelistpage.h"
#include "todofile.h"
#include "todolistpage.h"
#include "todolistview.h"
#include "userseditpage.h"
#include "userslistpage.h"
#include "globals.h"
#include "inetconnection.h"
#include "installsettings.h"
#include "mainwindow.h"
#include "monitorsession.h"
#include "myips.h"
#include "quilletapplication.h"
#include "smtpconfig.h"
#include "splash.h"
#include "sobre.h"
#include "sqleditor.h"
#include "sugestoes.h"
#include "styles.h"
#include "updatewizard.h"
#include "workbenchshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>

using namespace quillet;

namespace quillet {
// workbenchtools.cpp: the workbench's generator, grants and query pages.
bool saveWorkbenchTools(QWidget *parent, const QString &projectFolder, const QString &outDir,
                        const std::function<bool(QWidget *, const QString &, const QString &)> &save);
} // namespace quillet

namespace {

// Renders the program's windows with invented content and grabs each into a PNG through save().
// main() first points the home and settings variables at a temporary folder, which has to happen
// before the application object exists, then builds the session and the main window that later
// windows take as parent. Most windows live in a block of their own and are gone before the next
// one, while the visual style and the sample folders carry over between blocks. A failed picture
// does not stop the run; it is collected in one flag that decides the exit code.
bool save(QWidget *window, const QString &outDir, const QString &name)
{
    window->show();
    window->raise();
    // Lets the pending show, layout and paint events run, so that the grab has the window at its
    // final size.
    QApplication::processEvents();
    const QString file = QDir(outDir).filePath(name);
    const bool ok = window->grab().save(file, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(file));
    // Hidden but not destroyed, so the caller can change the same window and save it again under
    // another name.
    window->hide();
    return ok;
}

// A read of a busy server, for the monitor's picture.
db::MonitorSnapshot sampleMonitorSnapshot()
{
    db::MonitorSnapshot s;
    // A fixed moment instead of the clock keeps the times in the picture the same on each run;
    // main() writes the same 14:32:08 into the status line.
    const QDateTime now(QDate(2026, 3, 9), QTime(14, 32, 8));
    s.taken = now;
    s.counters = {1180, 1187, 1187, 1342};
    s.user = QStringLiteral("SYSDBA");
    s.admin = true;
    s.currentAttachment = 21;
    struct Row {
        qint64 id;
        const char *user;
        const char *address;
        const char *process;
        int minutes;
        bool own;
    };
    // The order matters: further down, attachments 17 and 19 are reached by their positions, 2 and
    // 3, to receive their transaction and statements.
    const Row rows[] = {{12, "SYSDBA", "192.168.0.14/50412", "/usr/bin/quillet", 95, true},
                        {13, "SYSDBA", "192.168.0.14/50414", "/usr/bin/quillet", 95, true},
                        {17, "VENDAS", "192.168.0.31/61022", "C:\\Loja\\caixa.exe", 48, false},
                        {19, "RELATORIOS", "192.168.0.40/52210", "/opt/relatorios/bin/gerador", 7, false},
                        {21, "SYSDBA", "192.168.0.14/50420", "/usr/bin/quillet", 2, true}};
    for (const Row &r : rows) {
        db::MonitorAttachment a;
        a.id = r.id;
        a.user = QString::fromLatin1(r.user);
        a.role = QStringLiteral("NONE");
        a.protocol = QStringLiteral("TCPv4");
        a.remoteAddress = QString::fromLatin1(r.address);
        a.remoteProcess = QString::fromLatin1(r.process);
        a.remotePid = 4000 + r.id;
        a.clientVersion = QStringLiteral("LI-V3.0.11.33703 Firebird 3.0");
        a.characterSet = QStringLiteral("WIN1252");
        // Counted back from the snapshot's time: 95 minutes before 14:32:08 is 12:57:08.
        a.attached = now.addSecs(-60 * r.minutes);
        // Multiples of the id give each row different figures without listing them; id 17 gets 17
        // * 311 = 5287 as its first.
        a.io = {r.id * 311, r.id * 17, r.id * 9021, r.id * 40};
        a.memoryUsed = r.id * 91000;
        a.own = r.own;
        a.current = r.id == 21;
        // The two active attachments are the ones given a statement below, so the list and the
        // details agree.
        a.active = r.id == 17 || r.id == 19;
        s.attachments << a;
    }
    db::MonitorTransaction t;
    t.id = 1187;
    t.attachmentId = 17;
    // 13:45:08, a minute after attachment 17 connected at 13:44:08; a transaction cannot be older
    // than its attachment.
    t.started = now.addSecs(-47 * 60);
    t.isolation = 1;
    t.lockTimeout = -1;
    s.attachments[2].transactions << t;
    db::MonitorStatement st;
    st.id = 204;
    st.attachmentId = 17;
    // Ties the statement to the transaction added above, under the same attachment.
    st.transactionId = 1187;
    st.state = db::MonitorStatement::Running;
    // 3 minutes and 12 seconds back, which is 14:28:56.
    st.started = now.addSecs(-3 * 60 - 12);
    st.sql = QStringLiteral("EXECUTE PROCEDURE FECHAR_CAIXA(3, CURRENT_DATE)");
    st.io = {48211, 1210, 912334, 2250};
    st.records = {1820044, 22011, 0, 18002, 0, 0, 0, 0};
    db::MonitorCall call;
    call.objectName = QStringLiteral("FECHAR_CAIXA");
    call.objectType = 5;
    call.line = 41;
    call.column = 7;
    // The call goes into the stack before the statement is appended, because the list stores a
    // copy and later changes to st would not reach it.
    st.callStack << call;
    s.attachments[2].statements << st;
    db::MonitorStatement report;
    report.id = 231;
    report.attachmentId = 19;
    report.state = db::MonitorStatement::Stalled;
    report.started = now.addSecs(-41);
    report.sql = QStringLiteral("SELECT C.NOME, SUM(V.TOTAL) FROM VENDAS V JOIN CLIENTES C ON C.ID = V.CLIENTE "
                                "GROUP BY C.NOME ORDER BY 2 DESC");
    report.io = {9211, 0, 120443, 0};
    report.records = {402311, 0, 0, 0, 0, 0, 0, 0};
    s.attachments[3].statements << report;
    return s;
}

} // namespace

// Returns 0 when all pictures were written, 1 when the setup or a picture failed, and 2 for wrong
// arguments.
int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder is removed after the application object
    // that may still use files in it.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillet-screens-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    // Windows fit the screen they open on: a screen large enough for each to
    // show at its own size.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Reached only when the caller has not chosen a platform; a value already set is left as
        // it is.
        const QString screen = home.path() + QStringLiteral("/screen.json");
        QFile f(screen);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "screens", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // The platform plugin reads the description when the application object is built; by then
        // f has left this block, which closes the file and flushes its text.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen));
    }
    // Standard paths are derived from these variables, so they have to be set before anything asks
    // for a settings or documents folder.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents/Projetos"));

    // The connectivity monitor checks its address as soon as it exists: keep
    // that check on this machine.
    if (qEnvironmentVariableIsEmpty("QUILLET_INSTALL_SETTINGS")) {
        // Points the check at the loopback address with a limit of half a second, so it ends
        // quickly and without network traffic. Settings named by the caller are kept.
        const QString install = home.path() + QStringLiteral("/install.ini");
        QFile f(install);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Check]\nUrl=http://127.0.0.1:9/\nTimeoutMs=500\n");
        qputenv("QUILLET_INSTALL_SETTINGS", install.toUtf8());
    }

    // Must stay below the qputenv calls: the constructor picks the platform plugin from the
    // environment.
    QuilletApplication app(argc, argv);
    QApplication::setApplicationName(TfrmPrincipal::AppTitle());
    // Qt has already taken out the options it knows, such as -platform, so what remains is the
    // program's name and the output folder. A leading dash is refused so that --help does not
    // become a folder name.
    const QStringList args = QApplication::arguments();
    if (args.size() != 2 || args[1].startsWith(u'-')) {
        std::fprintf(stderr, "usage: quillet-screens OUTDIR\n"
                             "Renders each window offscreen into OUTDIR as PNG files.\n");
        return 2;
    }
    const QString outDir = QDir(args[1]).absolutePath();
    // mkpath also succeeds when the folder already exists, so a second run writes into the same
    // place.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    const QString project = home.path() + QStringLiteral("/Documents/Projetos");
    // Dialogs are answered here: the project folder chooser picks the sample folder.
    ui::setResponder([&project](const ui::DialogRequest &r) {
        // Other kinds of dialog get a null string. The lambda refers to the local project
        // variable, so the responder is taken out again before main() returns.
        return r.kind == ui::DialogKind::Folder ? project : QString();
    });
    TfrmPrincipal::DelayFactor = 0;
    bool ok = true;

    // The program entry's order: style, data module, main window.
    SetVisualStyle(QStringLiteral("Smokey Quartz Kamri"));
    // The main window gets a plain pointer to the session, so the session is made first and
    // released after it.
    auto session = std::make_unique<ConnectionSession>();
    auto main = std::make_unique<TfrmPrincipal>(session.get());

    // A project folder with one saved profile.
    main->cxbtnProcurarPastaProjetoClick();
    main->cxtextedtNomeCon->setText(QStringLiteral("VENDAS"));
    main->cxtextedtNomeBD->setText(QStringLiteral("/home/dev/bancos/VENDAS.FDB"));
    // The profile has to be saved before it is loaded back. Note the folder argument: saving takes
    // it without a trailing slash, loading with one.
    main->SaveProfile(QStringLiteral("VENDAS"), project);
    main->LoadProfile(QStringLiteral("VENDAS"), project + u'/');
    // The &= operator evaluates its right side even when ok is already false, so one failed
    // picture does not skip the rest, as && would.
    ok &= save(main.get(), outDir, QStringLiteral("main-window.png"));

    {
        TfrmSplashFB splash;
        splash.ShowInfo(true);
        splash.ShowIcon(true);
        splash.ShowProgress(true);
        splash.ChangeIcon(ExeFolder + QStringLiteral("Images/Trabalhando.gif"));
        // An Exception from the welcome picture is printed and the splash is saved without it; ok
        // is not changed.
        try {
            splash.ShowWelcome(true);
            splash.ChangeWelcome(ExeFolder + QStringLiteral("Images/Trabalhando.png"));
        } catch (const Exception &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
        // The literals hold accented letters in UTF-8, so they are converted with fromUtf8;
        // fromLatin1 would split each accent into two characters.
        for (const char *line : {"Inicializando componentes", "Configurando Firebird", "Tentando conectar",
                                 "SQLCon: OK", "UIBCon: OK", "Conexão bem sucedida."})
            splash.AddInfo(QString::fromUtf8(line));
        splash.IncProgress(50);
        ok &= save(&splash, outDir, QStringLiteral("splash.png"));
    }
    {
        TfrmBDCreate create(session.get(), main.get());
        create.cxTextEditBDFolder->setText(QStringLiteral("/home/dev/bancos"));
        create.cxTextEditBDName->setText(QStringLiteral("VENDAS.FDB"));
        // The field holds /home/dev/bancos/VENDAS.FDB, whose folder and file name are the two
        // texts set above.
        create.Inicializar(main->cxtextedtNomeBD->text());
        ok &= save(&create, outDir, QStringLiteral("database-creation.png"));
    }
    {
        TfrmMyIPs picker(main.get());
        picker.FillList({QStringLiteral("\\\\localhost"), TfrmMyIPs::LocalIPAddress()});
        // Ticks the last entry. The list must not be empty here, or the index would be -1.
        picker.cxCheckListBox1->item(picker.cxCheckListBox1->count() - 1)->setCheckState(Qt::Checked);
        ok &= save(&picker, outDir, QStringLiteral("ip-picker.png"));
    }
    {
        TfrmConfigScript editor(main.get());
        // GetBody() takes no arguments, so the folder and the profile's name are set first; they
        // are those of the profile saved through the main window.
        editor.setP_Path(project);
        editor.setP_Config(QStringLiteral("VENDAS"));
        editor.GetBody();
        ok &= save(&editor, outDir, QStringLiteral("profile-editor.png"));
        // Taken from the same editor as the picture before, which shows the folds as GetBody()
        // left them.
        editor.advMemoScript->foldAllBlocks(false);
        ok &= save(&editor, outDir, QStringLiteral("profile-editor-unfolded.png"));
        // A dark style: the main window and the editor follow its palette.
        SetVisualStyle(QStringLiteral("Obsidian"));
        ok &= save(main.get(), outDir, QStringLiteral("main-window-dark.png"));
        ok &= save(&editor, outDir, QStringLiteral("profile-editor-dark.png"));
        // The style applies to the whole application, so it is set back or the remaining pictures
        // would come out dark.
        SetVisualStyle(QStringLiteral("Smokey Quartz Kamri"));
    }

    {
        TfrmSMTPConfig smtp(main.get());
        // Falls back to the temporary home when no data folder is set, so the window has a folder
        // in either case.
        smtp.Inicializar(AppDataFolder.isEmpty() ? home.path() : AppDataFolder);
        smtp.edtNome->setText(QStringLiteral("João da Silva"));
        smtp.edtEmpresa->setText(QStringLiteral("Vendas Ltda"));
        smtp.edtEMail->setText(QStringLiteral("joao@vendas.com.br"));
        smtp.lblSeiClick();
        ok &= save(&smtp, outDir, QStringLiteral("smtp-config.png"));

        // Receives a pointer to the SMTP window, which is why both share a block: declared later,
        // it is destroyed first.
        TfrmSugestoesFB suggestions(&smtp, main.get());
        suggestions.inicializar(project);
        suggestions.cxtextedtMessTitle->setText(QStringLiteral("Exportar resultados"));
        suggestions.jvComboBoxOQ->setCurrentText(QStringLiteral("Sugestão"));
        suggestions.cxmemoOQ->setPlainText(QStringLiteral("Seria bom exportar a grade de consultas em CSV."));
        // The click comes between the two texts: the first is added to the message, the second is
        // left in the memo as if still being typed.
        suggestions.cxbtnAddToMessClick();
        suggestions.cxmemoOQ->setPlainText(QStringLiteral("E também em JSON."));
        ok &= save(&suggestions, outDir, QStringLiteral("suggestions.png"));
    }
    {
        TfrmiNetConnection monitor(main.get());
        monitor.insLog(QStringLiteral("Conexão com internet OK."));
        monitor.insLog(QStringLiteral("Conexão com internet perdida."));
        ok &= save(&monitor, outDir, QStringLiteral("connectivity.png"));
        // Notes and to-dos of the sample connection.
        const QString folder = project + QStringLiteral("/VENDAS/");
        QList<notes::TodoItem> todos;
        const QDateTime created(QDate(2026, 3, 1), QTime(10, 0));
        const struct {
            const char *title, *notes;
            int priority, status, icon;
            bool complete;
        } samples[] = {
            {"Revisar índices de PEDIDOS", "Ver o plano das consultas lentas", 3, 2, 1, false},
            {"Gerador de NOTAS_FISCAIS", "Trocar o trigger pelo gerador", 2, 0, 2, false},
            {"Conferir backup semanal", "", 1, 3, 2, false},
            {"Atualizar tabela de preços", "Feito com o script de março", 4, 1, 0, true},
        };
        for (const auto &s : samples) {
            notes::TodoItem t;
            t.title = QString::fromUtf8(s.title);
            // An item without notes gets an empty list; wrapping the empty text would give it one
            // blank line.
            t.setNoteLines(QString::fromUtf8(s.notes).isEmpty() ? QStringList() : QStringList{QString::fromUtf8(s.notes)});
            t.priority = std::uint8_t(s.priority);
            t.status = std::uint8_t(s.status);
            t.imageIndex = s.icon;
            t.complete = s.complete;
            t.user = QStringLiteral("Ana");
            t.project = QStringLiteral("VENDAS");
            t.creationDate = notes::toDayCount(created);
            // Dates are day counts, so adding 60 moves 1 March 2026 to 30 April at the same hour.
            t.dueDate = t.creationDate + 60;
            // Open items keep the default completion values; the finished one is closed eight days
            // after its creation, on 9 March.
            if (s.complete) {
                t.completion = 100;
                t.completionDate = t.creationDate + 8;
            }
            todos << t;
        }
        // Written before the notes window is initialised with the same folder and name, so the
        // items are there for it to load.
        notes::TodoFile::write(folder + QStringLiteral("VENDAS.TodoList"), todos);
        notes::TfrmNotes w(main.get());
        w.Inicializar(folder, QStringLiteral("VENDAS"), QStringLiteral("Ana"));
        for (const char *title : {"Reunião com o cliente", "Índices a revisar"}) {
            w.notePage->cxTextEditNoteTitle->setText(QString::fromUtf8(title));
            w.notePage->cxMemoNote->setPlainText(QStringLiteral("Pedidos com mais de 1000 itens\nVer relatório mensal"));
            w.NoteWrite();
        }
        // Reloads the list after the two notes were written; the page with the list is pictured
        // further down.
        w.NotesListLoad();
        // This third note is typed without a NoteWrite() after it, so the editor has content in
        // the picture.
        w.notePage->cxTextEditNoteTitle->setText(QStringLiteral("Ideias"));
        w.notePage->cxMemoNote->setPlainText(QStringLiteral("Separar as tabelas de auditoria"));
        ok &= save(&w, outDir, QStringLiteral("notes.png"));
        w.cxPageControlNotes->setCurrentIndex(1);
        w.noteListPage->cxListBoxNotesList->setCurrentRow(0);
        // The title must match one of the notes written in the loop above.
        w.NoteShow(QStringLiteral("Reunião com o cliente"), false);
        ok &= save(&w, outDir, QStringLiteral("notes-list.png"));
        // Page indexes count from 0: the outer control goes to its second page, then the inner one
        // there to its own second page.
        w.cxPageControlPrinc->setCurrentIndex(1);
        w.cxPageControlTodo->setCurrentIndex(1);
        ok &= save(&w, outDir, QStringLiteral("todo-list.png"));
        w.todoListPage->cxcheckboxToDoPreview->setChecked(true);
        ok &= save(&w, outDir, QStringLiteral("todo-list-preview.png"));
    }
    {
        // No server here: the window is filled by hand.
        users::TfrmUsers w([](users::SecurityJob, users::SecurityDone) {}, main.get());
        QList<db::UserInfoRecord> sample;
        // The tuples must all deduce to the same type, four strings and two integers, or the
        // braced list does not compile; missing names are therefore empty strings and not left
        // out.
        for (const auto &u : {std::tuple{"SYSDBA", "", "", "", 0, 0}, std::tuple{"ANA", "Ana", "Maria", "Silva", 101, 10},
                              std::tuple{"VENDEDOR", "Carlos", "", "Souza", 102, 20}}) {
            db::UserInfoRecord r;
            r.UserName = QString::fromLatin1(std::get<0>(u));
            r.FirstName = QString::fromLatin1(std::get<1>(u));
            r.MiddleName = QString::fromLatin1(std::get<2>(u));
            r.LastName = QString::fromLatin1(std::get<3>(u));
            r.UserID = std::get<4>(u);
            r.GroupID = std::get<5>(u);
            sample << r;
            // The first sheet lists just the names and the second is filled with the whole
            // records, so both show the same users in the same order.
            w.cxTabSheet1->cxListBoxUsrList->addItem(r.UserName);
        }
        w.cxTabSheet2->fill(sample);
        w.cxTabSheet1->cxListBoxUsrList->setCurrentRow(1);
        // Row 1 is ANA. The signal is emitted by hand in place of a mouse, so the window reacts as
        // it would to a real double click.
        emit w.cxTabSheet1->cxListBoxUsrList->itemDoubleClicked(w.cxTabSheet1->cxListBoxUsrList->item(1));
        ok &= save(&w, outDir, QStringLiteral("users.png"));
        w.cxPageControl1->setCurrentIndex(1);
        ok &= save(&w, outDir, QStringLiteral("users-list.png"));
    }
    {
        // No server here: the monitor's own attachment goes nowhere and the
        // window shows a sample read.
        monitor::TfrmMonitor w(std::make_unique<monitor::MonitorSession>([](db::DatabaseConnection &c) {
                                   c.setDatabaseName(QStringLiteral("/nonexistent/monitor.fdb"));
                               }),
                               main.get());
        // Automatic refreshing is off while the sample is prepared, so that no further timed read
        // starts in between.
        w.chkAutoRefresh->setChecked(false);
        QEventLoop wait;
        QObject::connect(&w, &monitor::TfrmMonitor::refreshed, &wait, &QEventLoop::quit);
        // Bounds the wait for the first read to 10 seconds, in case no refreshed signal arrives.
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        // The first read has to be over before the sample is shown, or its late result could
        // replace it.
        wait.exec();
        // Ticked again just for the look of the picture; the sample goes in right after, with no
        // wait in between.
        w.chkAutoRefresh->setChecked(true);
        w.showSnapshot(sampleMonitorSnapshot());
        w.lblStatus->setText(QStringLiteral("Atualizado às 14:32:08"));
        // Both ids come from sampleMonitorSnapshot(). The attachment is selected before the
        // statement because statement 204 belongs to it.
        w.selectAttachment(17);
        w.selectStatement(204);
        ok &= save(&w, outDir, QStringLiteral("monitor.png"));
    }
    {
        const QString sample = home.path() + QStringLiteral("/Documents/Amostra");
        QDir().mkpath(sample);
        // The global folder moves to a separate sample folder, away from the project used so far,
        // and stays there for the rest of the run.
        ProjectsFolder = sample;
        // Adapts save(), which takes three arguments, to the two-argument callback by supplying
        // the output folder.
        ok &= saveWorkbenchShots(sample, [&outDir](QWidget *window, const QString &name) {
            return save(window, outDir, name);
        });
        ok &= saveCompareShot(sample, [&outDir](QWidget *window, const QString &name) {
            return save(window, outDir, name);
        });
    }

    // Takes save() itself, since its callback has the output folder as a parameter, and works on
    // the first project folder, where the VENDAS profile is.
    ok &= saveWorkbenchTools(main.get(), project, outDir, save);

    // The control panel on each of its pages, with the windows the main window docked.
    if (TfrmControlPanel *panel = main->controlPanel()) {
        // Pairs a page's title, as ShowPage() expects it, with the name of its picture. Without a
        // control panel these pictures are skipped and ok stays as it was.
        const QList<QPair<QString, QString>> pages = {
            {QStringLiteral("Configurações"), QStringLiteral("control-panel-settings.png")},
            {QStringLiteral("Sobre"), QStringLiteral("control-panel-about.png")},
            {QStringLiteral("SMTP"), QStringLiteral("control-panel-smtp.png")},
            {QStringLiteral("iNet"), QStringLiteral("control-panel-inet.png")},
            {QStringLiteral("Suja"), QStringLiteral("control-panel-suggestions.png")}};
        for (const auto &page : pages) {
            panel->ShowPage(page.first);
            ok &= save(panel, outDir, page.second);
        }
    }
    {
        TfrmSobre about(main.get());
        about.setP_Project(TfrmPrincipal::AppTitle());
        about.setP_Version(AppVersion);
        about.setP_Title(TfrmPrincipal::AppTitle());
        about.ShowPanel(true);
        ok &= save(&about, outDir, QStringLiteral("about.png"));
    }
    {
        // Given the temporary home as its folder, so what it may store goes away with it.
        TfrmUpdateWizard wizard(AppVersion, home.path(), AppDataFolder, main.get());
        ok &= save(&wizard, outDir, QStringLiteral("update-wizard.png"));
    }

    // The main window goes before the session it points to, and both before the application
    // object, since widgets must not outlive it.
    main.reset();
    session.reset();
    // Cleared last, so a dialog raised while the windows close is still answered, and before
    // project, which the responder refers to, goes out of scope.
    ui::setResponder(nullptr);
    return ok ? 0 : 1;
}
