// The control panel's pages and ShowPage, its settings page, and the about
// page with its texts, "Novidades.txt" and "Atualizar".

#include "accessibility.h"
#include "controlpanel.h"
#include "dialogs.h"
#include "globals.h"
#include "linklabel.h"
#include "settingspage.h"
#include "sobre.h"
#include "testenv.h"
#include "textfile.h"
#include "updatewizard.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

// Drives the control panel and the about window through their public widgets and checks captions,
// page selection, dialog answers and visibility. A slot with a _data partner runs once for each
// row that partner adds, and each test builds its own window, so widget state does not pass from
// one test to the next. What does outlive a test is global: ExeFolder, AppDataFolder, and the
// dialog responder with its list of requests. The tests therefore set the folders before they
// build the window that depends on them, and clear the requests before counting them.
class ControlPanelTest : public QObject {
    Q_OBJECT
private slots:
    void pages();
    void showPage_data();
    void showPage();
    void settingsPage();
    void sobreTexts();
    void novidades_data();
    void novidades();
    void atualizarRunsWizard();
};

// The caption order checked here is also the index order showPage_data() expects, so moving a page
// means changing both.
void ControlPanelTest::pages()
{
    TfrmControlPanel panel;
    QCOMPARE(panel.windowTitle(), QStringLiteral("Orvan - Painel de controle"));
    const QStringList captions{QStringLiteral("Configurações"), QStringLiteral("Sobre e Atualizações"),
                               QStringLiteral("SMTP Config"), QStringLiteral("iNet Conection Info"),
                               QStringLiteral("Sugestões e afins")};
    // Compared before the loop because a failed QCOMPARE leaves the test, so the loop does not ask
    // for tabs that are missing.
    QCOMPARE(panel.cxPageControl1->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(panel.cxPageControl1->tabText(i), captions[i]);
    QCOMPARE(panel.cxbtnOK->text(), QStringLiteral("OK"));
    panel.show();
    QVERIFY(panel.isVisible());
    panel.cxbtnOK->click();
    QVERIFY(!panel.isVisible());
}

// Each row gives a name for ShowPage and the index expected afterwards. showPage() starts on index
// 2, so 2 is also the result for a name that is ignored.
void ControlPanelTest::showPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("Configurações") << "Configurações" << 0;
    QTest::newRow("Sobre") << "Sobre" << 1;
    QTest::newRow("SMTP") << "SMTP" << 2;
    QTest::newRow("iNet") << "iNet" << 3;
    QTest::newRow("Suja") << "Suja" << 4;
    // Other letter case, a caption or an unknown name change nothing.
    QTest::newRow("sobre") << "sobre" << 2;
    QTest::newRow("SUJA") << "SUJA" << 2;
    QTest::newRow("smtp") << "smtp" << 2;
    QTest::newRow("caption") << "Sobre e Atualizações" << 2;
    QTest::newRow("empty") << "" << 2;
}

void ControlPanelTest::showPage()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    TfrmControlPanel panel;
    // Starting on page 2 rather than on the first page tells an ignored name from one that falls
    // back to page 0: "sobre" has to stay at 2, while "Sobre" has to move to 1.
    panel.ShowPage(QStringLiteral("SMTP"));
    panel.ShowPage(name);
    QCOMPARE(panel.cxPageControl1->currentIndex(), expected);
}

void ControlPanelTest::settingsPage()
{
    TestEnv env;
    TfrmControlPanel panel;
    QVERIFY(!panel.cxcheckboxVIUPDOnCreate->isChecked());
    QVERIFY(!panel.cxcheckboxVIUPDShowDialog->isChecked());
    QCOMPARE(panel.cxcheckboxVIUPDOnCreate->text(),
             QStringLiteral("Verificar se há atualizações ao inicializar o aplicativo"));
    QCOMPARE(panel.cxcheckboxVIUPDShowDialog->text(), QStringLiteral("Mostrar diálogo de download de Version UPD"));
    QCOMPARE(panel.cxbtnAceitar->text(), QStringLiteral("Aceitar"));
    QCOMPARE(panel.edtFBDll->text(), QString());
    QCOMPARE(panel.edtFBDll->placeholderText(), QStringLiteral("Vazio"));
    QCOMPARE(panel.lblFBDll->text(), QStringLiteral("DLL do firebird (dbxfb.dll)"));
    QCOMPARE(panel.lblFBDll->buddy(), panel.edtFBDll);

    // The spy has to exist before the click, since it records only what is emitted after it
    // connects. The count is read without running the event loop, so the signal must come from
    // within click().
    QSignalSpy accepted(&panel, &TfrmControlPanel::aceitarClicked);
    panel.cxbtnAceitar->click();
    QCOMPARE(accepted.count(), 1);

    // The link opens a file dialog; a cancelled one leaves the field.
    QStringList answers{env.file(QStringLiteral("libfbclient.so.2")), QString()};
    // The request list is global, so it is emptied here to make the count of 2 below cover this
    // test's dialogs alone.
    ui::requests().clear();
    // Plays the user: the first dialog gets the library path, the second an empty string, which
    // stands for cancelling. takeFirst() needs an entry left, so another dialog in this test needs
    // another answer in the list.
    ui::setResponder([&answers](const ui::DialogRequest &) { return answers.takeFirst(); });
    // Space on the focusable label takes the keyboard's way to the dialog; the second dialog is
    // opened by calling the page's slot directly.
    QTest::keyClick(panel.lblFBDll, Qt::Key_Space);
    QCOMPARE(panel.edtFBDll->text(), env.file(QStringLiteral("libfbclient.so.2")));
    panel.tsConfiguracoes->lblFBDllClick();
    QCOMPARE(panel.edtFBDll->text(), env.file(QStringLiteral("libfbclient.so.2")));
    // Two requests show that the second dialog did open and was cancelled; the unchanged field
    // alone could also mean that nothing happened.
    QCOMPARE(ui::requests().size(), 2);
    QCOMPARE(ui::requests().first().kind, ui::DialogKind::OpenFile);
    QCOMPARE(ui::requests().first().title, QStringLiteral("DLL do firebird (dbxfb.dll)"));
    // The responder holds a reference to the local answers list, so it must not stay installed
    // once this function returns.
    ui::setResponder(nullptr);
}

void ControlPanelTest::sobreTexts()
{
    TestEnv env;
    // Set before the window is built, with the closing slash as part of the value.
    ExeFolder = env.path() + u'/';
    TfrmSobre sobre;
    QCOMPARE(sobre.windowTitle(), QStringLiteral("Sobre"));
    QCOMPARE(sobre.cxPageControl1->count(), 3);
    QCOMPARE(sobre.cxPageControl1->tabText(0), QStringLiteral("Sobre"));
    QCOMPARE(sobre.cxPageControl1->tabText(1), QStringLiteral("Colaboradores"));
    QCOMPARE(sobre.cxPageControl1->tabText(2), QStringLiteral("Notas Atualização"));
    QCOMPARE(sobre.cxPageControl1->currentIndex(), 0);
    for (QPlainTextEdit *memo : {sobre.cxMemo1, sobre.cxMemo2, sobre.cxMemo3})
        QVERIFY(memo->isReadOnly());
    // The letter: Firebird and InterBase, feedback, the warning about updating.
    const QString letter = sobre.cxMemo1->toPlainText();
    // The phrases go through fromUtf8 because some have accents, and QVERIFY2 prints the phrase
    // that was not found.
    for (const char *part : {"Firebird e InterBase", "Sugestões e afins", "atualizar", "janela de erro"})
        QVERIFY2(letter.contains(QString::fromUtf8(part)), part);
    QVERIFY(sobre.cxMemo3->toPlainText().contains(QStringLiteral("componentes livres")));
    // This is the text shown before any version is set; setP_Version() below replaces it.
    QCOMPARE(sobre.jvLabelVersao->text(), QStringLiteral("1.0.0.0 Beta"));
    QCOMPARE(sobre.btnAtualizar->text(), QStringLiteral("Atualizar"));

    sobre.setP_Project(QStringLiteral("Quillet"));
    sobre.setP_Version(QStringLiteral("0.1.0.1"));
    sobre.setP_Title(QStringLiteral("Quillet"));
    QCOMPARE(sobre.p_Project(), QStringLiteral("Quillet"));
    QCOMPARE(sobre.jvbLabelProject->text(), QStringLiteral("Quillet"));
    QCOMPARE(sobre.jvLabelVersao->text(), QStringLiteral("0.1.0.1"));
    // The title is "Sobre" alone until setP_Title() adds its text after a dash.
    QCOMPARE(sobre.windowTitle(), QStringLiteral("Sobre - Quillet"));
    // The project label scrolls, and starts over when the project changes.
    QTRY_VERIFY_WITH_TIMEOUT(sobre.jvbLabelProject->text() != QStringLiteral("Quillet"), 5000);
    // A screen reader hears the whole name, not the slice on screen.
    QCOMPARE(QAccessible::queryAccessibleInterface(sobre.jvbLabelProject)->text(QAccessible::Name),
             QStringLiteral("Quillet"));
    QCOMPARE(ui::shownText(sobre.jvbLabelProject), QStringLiteral("Quillet"));
    // The new name is compared right after the call, before the label can scroll again, so the
    // setter itself must put the whole text back.
    sobre.setP_Project(QStringLiteral("Outro"));
    QCOMPARE(sobre.jvbLabelProject->text(), QStringLiteral("Outro"));

    sobre.show();
    // A child of a hidden window is reported as not visible whatever its own setting, so the
    // window is shown first to make this check tell something about the panel.
    QVERIFY(!sobre.pnlBottom->isVisible());
    sobre.ShowPanel(true);
    QVERIFY(sobre.pnlBottom->isVisible());
    sobre.btnOK->click();
    QVERIFY(!sobre.isVisible());
    // Called while the window is closed: the choice has to be kept and take effect at the next
    // show().
    sobre.ShowPanel(false);
    sobre.show();
    QVERIFY(!sobre.pnlBottom->isVisible());
}

void ControlPanelTest::novidades_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("expected");
    // Without the file the page keeps its built-in text. The adjacent literals join into one
    // string, so the expected text is two lines with a single line break between them.
    QTest::newRow("absent") << false
                            << "Será carregado aqui o arquivo com as novidades do aplicativo.\n"
                               "Isto quando houver uma atualização.";
    // The lines come back joined by one line break, with none after the last.
    QTest::newRow("present") << true << "Versão 0.2\nConsultas mais rápidas";
}

void ControlPanelTest::novidades()
{
    QFETCH(bool, present);
    QFETCH(QString, expected);
    TestEnv env;
    ExeFolder = env.path() + u'/';
    // The file has to be there before the window is built, because its text is compared right
    // after construction with no further call.
    if (present)
        writeTextLines(env.file(QStringLiteral("Novidades.txt")),
                       {QStringLiteral("Versão 0.2"), QStringLiteral("Consultas mais rápidas")});
    TfrmSobre sobre;
    QCOMPARE(sobre.cxMemo2->toPlainText(), expected);
}

// The click does not return while the modal wizard is open, so the code that inspects and closes
// the wizard is queued beforehand and runs inside the wizard's own event loop.
void ControlPanelTest::atualizarRunsWizard()
{
    TestEnv env;
    AppDataFolder = env.path();
    TfrmSobre sobre;
    sobre.setP_Version(QStringLiteral("1.0.0.0"));
    QString seen;
    QTimer::singleShot(0, this, [&seen] {
        // Bounds the wait to 10 s, so a wizard that does not open cannot keep this loop turning;
        // seen then stays empty and the comparison at the end fails.
        QDeadlineTimer deadline(10000);
        while (!QApplication::activeModalWidget() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (auto *w = qobject_cast<TfrmUpdateWizard *>(QApplication::activeModalWidget())) {
            // Title and welcome text are joined with "|" so that one comparison after the click
            // covers both.
            seen = w->windowTitle() + u'|' + w->currentPage()->findChild<QLabel *>(QStringLiteral("lblBemVindo"))->text();
            // Closing the wizard ends its modal loop, which lets click() return.
            w->reject();
        }
    });
    sobre.btnAtualizar->click();
    QCOMPARE(seen, QStringLiteral("Atualização|Clique iniciar para verificar se há novas atualizações..."));
}

QTEST_MAIN(ControlPanelTest)
#include "tst_controlpanel.moc"
