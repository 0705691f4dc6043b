/*
 * Checks the window frame, the splash windows and the dialog helpers by building each one,
 * operating it through its public methods and buttons, and reading back what the widgets show. The
 * tests share no fields; each makes its own windows. Those about messages depend on the event
 * loop: a message has to stay open without blocking its window or the end of the program, and has
 * to survive the window that raised it.
 */
#include "accessibilitycheck.h"
#include "dialogs.h"
#include "exceptions.h"
#include "formbasic.h"
#include "frametop.h"
#include "splash.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace quillet;

// Needs a full QApplication, as the tests show real widgets, click them and in one case run the
// main event loop.
class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void basicWindowShowsCaptionInTitleBar();
    void progressIgnoresValuesAbove100();
    void infoListNewestFirst();
    void pictures();
    void playControl();
    void fbSplashClosesOnFechar();
    void standardDialogsSpeakPortuguese();
    void frameCloseButtonClosesWindow();
    void openMessageNeverBlocksQuitting();
    void messageOutlivesItsWindow();
    void textDialogFitsItsTitle();
};

void FrameTest::basicWindowShowsCaptionInTitleBar()
{
    TformBasic w(nullptr, QStringLiteral("Orvan - Usuários do Banco de Dados"));
    auto *title = w.findChild<GradientBar *>(QStringLiteral("FrameTopTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Orvan - Usuários do Banco de Dados"));
    QCOMPARE(w.frameTopBasic->p_FrameTopTitle(), QStringLiteral("Orvan - Usuários do Banco de Dados"));
    // The setter must reach the bar already on screen, not just the stored title.
    w.frameTopBasic->setP_FrameTopTitle(QStringLiteral("Orvan - Outro"));
    QCOMPARE(title->text(), QStringLiteral("Orvan - Outro"));
    QCOMPARE(title->label()->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(w.frameTopBasic->height(), 23);

    w.MostraForm(400, 300);
    QCOMPARE(w.p_Width(), 400);
    QCOMPARE(w.width(), 400);
    // Declared before the docked window on purpose: docking makes the page its parent, and a
    // parent destroyed first would delete a child that lives on the stack.
    QWidget page;
    TformBasic docked(nullptr, QStringLiteral("Orvan - Página"));
    docked.MostraDocked(&page);
    QCOMPARE(docked.parentWidget(), &page);
    QVERIFY(!docked.isWindow());
}

// Despite its name IncProgress sets the value and adds nothing: 0 after 100 gives 0. A value above
// 100 is dropped, not cut to 100, so 150 leaves the bar at 50.
void FrameTest::progressIgnoresValuesAbove100()
{
    TformSplash s;
    auto *bar = s.findChild<QProgressBar *>(QStringLiteral("SplashProgress"));
    QCOMPARE(bar->value(), 50);
    s.IncProgress(150);
    QCOMPARE(bar->value(), 50);
    s.IncProgress(100);
    QCOMPARE(bar->value(), 100);
    s.IncProgress(0);
    QCOMPARE(bar->value(), 0);
}

// Each new entry goes in above the earlier ones, so the latest step is on the first line.
void FrameTest::infoListNewestFirst()
{
    TformSplash s;
    s.AddInfo(QStringLiteral("Inicializando componentes"));
    s.AddInfo(QStringLiteral("Tentando conectar"));
    QCOMPARE(s.SplashMemo->toPlainText(),
             QStringLiteral("Tentando conectar\nInicializando componentes"));
    QVERIFY(s.SplashMemo->isReadOnly());
}

void FrameTest::pictures()
{
    TformSplash s;
    const QString dir = QFINDTESTDATA("../../resources/Images");
    s.ChangeIcon(dir + QStringLiteral("/Trabalhando.gif"));
    QVERIFY(!s.SplashIcone->pixmap().isNull());
    // The cache key identifies the pixmap's content; an equal key after the failed load shows that
    // the old picture was left in place.
    const qint64 key = s.SplashIcone->pixmap().cacheKey();
    s.ChangeIcon(dir + QStringLiteral("/missing.gif"));
    QCOMPARE(s.SplashIcone->pixmap().cacheKey(), key);

    s.ChangeWelcome(dir + QStringLiteral("/Trabalhando.png"));
    QCOMPARE(s.SplashWelcome->size(), s.SplashWelcome->pixmap().size());
    // The two loaders treat a missing file differently: the icon quietly keeps its picture, the
    // welcome picture throws.
    QVERIFY_THROWS_EXCEPTION(EFOpenError, s.ChangeWelcome(dir + QStringLiteral("/missing.png")));
}

// Walks through the play states: the pause button toggles between playing and paused, does nothing
// while stopped, and stop also hides the window.
void FrameTest::playControl()
{
    TformSplash s;
    s.show();
    s.ShowButtons(true);
    QVERIFY(s.cxbtnPause->isVisible());
    QCOMPARE(s.p_PlayStatus(), btcPlaying);
    s.DoPlay(btcStoped);
    QCOMPARE(s.SplashPlayStatus->text(), QStringLiteral("Parado."));
    s.cxbtnPause->click(); // nothing while stopped
    QCOMPARE(s.p_PlayStatus(), btcStoped);
    s.DoPlay(btcPlaying);
    s.cxbtnPause->click();
    QCOMPARE(s.p_PlayStatus(), btcPaused);
    QCOMPARE(s.SplashPlayStatus->text(), QStringLiteral("Pausado..."));
    // DoPause stays in its loop until "Pause/Play" resumes.
    QTimer::singleShot(50, s.cxbtnPause, &QPushButton::click);
    // Returns only once the state has left paused, so the click that resumes is queued 50 ms
    // ahead; without it this call would never end.
    s.DoPause();
    QCOMPARE(s.p_PlayStatus(), btcPlaying);
    QCOMPARE(s.SplashPlayStatus->text(), QStringLiteral("Trabalhando..."));
    s.cxbtnStop->click();
    QCOMPARE(s.p_PlayStatus(), btcStoped);
    QVERIFY(!s.isVisible());
}

void FrameTest::fbSplashClosesOnFechar()
{
    TfrmSplashFB s;
    s.show();
    // Visibility can be checked only after show(), because children of a hidden window count as
    // not visible.
    QVERIFY(s.SplashWelcome->isVisible());
    QVERIFY(s.SplashIcone->isVisible());
    QVERIFY(!s.SplashMemo->isVisible());
    QUILLET_VERIFY_LABELS_READ_AS_SHOWN(&s);
    s.btnFechar->click();
    QVERIFY(!s.isVisible());
}

void FrameTest::standardDialogsSpeakPortuguese()
{
    // The translations have to be installed before the boxes are built, since the buttons take
    // their text on creation.
    QVERIFY2(ui::installPortugueseTranslations(), "qt6-translations-l10n is not installed");
    QMessageBox question(QMessageBox::Information, QStringLiteral("Quillet"), QStringLiteral("Deseja prosseguir?"),
                         QMessageBox::Yes | QMessageBox::No);
    // The "&" only marks the shortcut letter, so it is taken out before comparing.
    QCOMPARE(question.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Sim"));
    QCOMPARE(question.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Não"));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
}

void FrameTest::frameCloseButtonClosesWindow()
{
    TformBasic w(nullptr, QStringLiteral("Orvan - Teste"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Counts how often the dialog is rejected: the "X" must end it as a cancel, and once only.
    QSignalSpy rejected(&w, &QDialog::rejected);
    QTest::mouseClick(w.frameTopBasic->btnCloseForm, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(rejected.count(), 1);
}

namespace {
// Finds the message box that ui::showMessage leaves open, since the tests get no pointer from the
// call. Hidden boxes are passed over; null means that none is showing.
QMessageBox *openMessage()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}
} // namespace

// The steps run from a zero timer, inside exec(), because closing the last window can end only an
// event loop that is already running.
void FrameTest::openMessageNeverBlocksQuitting()
{
    auto w = std::make_unique<TformBasic>(nullptr, QStringLiteral("Orvan - Teste"));
    // Makes the closing of this dialog count towards ending the program.
    w->setAttribute(Qt::WA_QuitOnClose, true);
    // A message left open, as a user who walked away leaves it.
    QTimer::singleShot(0, w.get(), [&w] {
        w->show();
        ui::showMessage(w.get(), QStringLiteral("Erro de Conversão de tipos."), ui::DialogKind::Error);
        QMessageBox *box = openMessage();
        QVERIFY(box && box->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The window under it still takes the click on its "X"; the last window closed ends the run.
        QTest::mouseClick(w->frameTopBasic->btnCloseForm, Qt::LeftButton);
    });
    // Still running after this long: something kept the program from quitting.
    QTimer blocked;
    blocked.setSingleShot(true);
    connect(&blocked, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    blocked.start(10000);
    // Tells the two endings apart: 0 when the last window closed, 1 when the ten-second timer had
    // to stop the loop.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!w->isVisible());
}

void FrameTest::messageOutlivesItsWindow()
{
    // A window that reports a failure and then closes leaves the report on screen.
    auto w = std::make_unique<TformBasic>(nullptr, QStringLiteral("Orvan - Teste"));
    w->show();
    ui::showMessage(w.get(), QStringLiteral("Não foi possível gravar o arquivo."), ui::DialogKind::Error);
    // Turns null when the box is deleted, which lets the checks below tell a living box from a
    // destroyed one.
    QPointer<QMessageBox> box = openMessage();
    QVERIFY(box);
    w.reset();
    QVERIFY(box && box->isVisible());
    box->close();
    // The box must delete itself after closing; that may happen on a later pass of the event loop,
    // so the check is repeated.
    QTRY_VERIFY(!box);
}

void FrameTest::textDialogFitsItsTitle()
{
    // The grid's INSERT export asks for its table under this title.
    const QString title = QStringLiteral("Instruções INSERT");
    QInputDialog dialog;
    ui::prepareTextDialog(dialog, title, QStringLiteral("Tabela:"), QStringLiteral("CLIENTES"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.textValue(), QStringLiteral("CLIENTES"));
    // A dialog sized by its contents alone could cut the title off. It must exceed the title's
    // text width by more than 100 pixels: a 130-pixel title needs over 230.
    QVERIFY(dialog.width() > dialog.fontMetrics().horizontalAdvance(title) + 100);
}

QTEST_MAIN(FrameTest)
#include "tst_frame.moc"
