// The main window's pictures from the keyboard: Tab reaches each one and
// shows its focus frame, Enter, Space and its Alt key press it, and its tool
// tip names that key; no two controls of the window share an Alt key.

#include "apptest.h"
#include "picturebutton.h"

#include <QApplication>

using namespace quillet;
using namespace quillet::test;

namespace {

// Presses Tab from the style combo until the widget has the focus.
bool tabTo(QWidget *target)
{
    QWidget *start = target->window()->findChild<QWidget *>(QStringLiteral("cxComboBoxStyleForm"));
    start->setFocus();
    for (int i = 0; i < 80 && !target->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return target->hasFocus();
}

} // namespace

class MainWindowKeysTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pictures_data();
    void pictures();
    void focusFrameShows();
    void altKeysDoNotClash();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<App> m_app;
    Answers m_answers;
};

void MainWindowKeysTest::init()
{
    m_env = std::make_unique<TestEnv>();
    m_answers.install();
    m_app = std::make_unique<App>();
    // A project folder enables the profile panel, and the pictures in it.
    const QString project = m_env->file(QStringLiteral("Projetos"));
    QDir().mkpath(project);
    auto *projects = m_app->get<QComboBox>("cxComboBoxProjetos");
    projects->addItem(project);
    projects->setCurrentIndex(0);
    QVERIFY(m_app->get<QWidget>("pnlBDConfig")->isEnabled());
    m_app->w->show();
    m_app->w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app->w.get()));
}

void MainWindowKeysTest::cleanup()
{
    if (m_app)
        m_app->close();
    m_app.reset();
    m_env.reset();
    ui::setResponder(nullptr);
}

void MainWindowKeysTest::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // What pressing it does while disconnected: a message, a modal window,
    // or the database kind it chooses.
    QTest::addColumn<QString>("effect");
    QTest::newRow("workbench") << "jvImgScript" << "Alt+M" << "message:Você não está conectado";
    QTest::newRow("users") << "jvImgUsers" << "Alt+G" << "message:Você não está conectado";
    QTest::newRow("server monitor") << "jvImgMonitor" << "Alt+K" << "message:Você não está conectado";
    QTest::newRow("maintenance") << "jvImgMaintenance" << "Alt+V" << "message:Você não está conectado";
    QTest::newRow("database comparison") << "jvImgCompare" << "Alt+W" << "message:Você não está conectado";
    QTest::newRow("profile editor") << "jvImgINI" << "Alt+C" << "message:Nenhuma conexão selecionada";
    QTest::newRow("control panel") << "jvImgConfig" << "Alt+L" << "modal";
    QTest::newRow("about") << "jvImg1" << "Alt+Q" << "modal";
    QTest::newRow("Firebird") << "jvImgFB" << "Alt+F" << "kind:Firebird";
    QTest::newRow("Interbase") << "jvImgIB" << "Alt+J" << "kind:Interbase";
    QTest::newRow("notes") << "jvImgNotes" << "Alt+A" << "";
}

void MainWindowKeysTest::pictures()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, effect);
    auto *picture = m_app->get<PictureButton>(name.toLatin1().constData());
    QCOMPARE(picture->shortcut(), QKeySequence(key));
    QVERIFY(picture->toolTip().endsWith(QStringLiteral("Atalho: ") + key));

    QVERIFY(tabTo(picture));

    auto *kind = m_app->get<QComboBox>("cxComboBoxBD");
    const QString other = effect == QLatin1String("kind:Firebird") ? QStringLiteral("Interbase")
                                                                    : QStringLiteral("Firebird");
    const auto press = [&](const QString &how) {
        // A modal window closed a moment ago may have kept the activation.
        m_app->w->activateWindow();
        QTest::qWaitForWindowActive(m_app->w.get());
        ui::requests().clear();
        kind->setCurrentText(other);
        QString seen;
        if (effect == QLatin1String("modal"))
            onNextModal([&seen](QWidget *w) {
                seen = QStringLiteral("modal");
                w->close();
            });
        if (how == QLatin1String("Enter"))
            QTest::keyClick(picture, Qt::Key_Return);
        else if (how == QLatin1String("Space"))
            QTest::keyClick(picture, Qt::Key_Space);
        else
            QTest::keySequence(m_app->w.get(), QKeySequence(key));
        if (effect.startsWith(QLatin1String("message:"))) {
            // The windows that need a connection ask the session first.
            QTest::qWaitFor([] { return !requestTexts(ui::DialogKind::Message).isEmpty(); }, 10000);
            seen = QStringLiteral("message:") + requestTexts(ui::DialogKind::Message).join(u'|');
        } else if (effect.startsWith(QLatin1String("kind:")))
            seen = QStringLiteral("kind:") + kind->currentText();
        return seen;
    };
    for (const QString &how : {QStringLiteral("Enter"), QStringLiteral("Space"), QStringLiteral("Alt")})
        QVERIFY2(press(how) == effect, qPrintable(how));
}

void MainWindowKeysTest::focusFrameShows()
{
    auto *picture = m_app->get<PictureButton>("jvImgScript");
    const QImage plain = picture->grab().toImage();
    QVERIFY(tabTo(picture));
    QVERIFY(picture->grab().toImage() != plain);
}

void MainWindowKeysTest::altKeysDoNotClash()
{
    // Two controls on one Alt key make Qt pick neither.
    QMap<QString, QString> owners;
    const auto claim = [&owners](const QString &key, const QString &owner) {
        QVERIFY2(!owners.contains(key), qPrintable(key + ": " + owners.value(key) + ", " + owner));
        owners.insert(key, owner);
    };
    for (QLabel *label : m_app->w->findChildren<QLabel *>()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(label->text());
        if (auto *picture = qobject_cast<PictureButton *>(label))
            claim(picture->shortcut().toString(), label->objectName());
        else if (label->buddy() && !mnemonic.isEmpty())
            claim(mnemonic.toString(), label->objectName());
    }
    for (QAbstractButton *button : m_app->w->findChildren<QAbstractButton *>())
        if (const QKeySequence mnemonic = QKeySequence::mnemonic(button->text()); !mnemonic.isEmpty())
            claim(mnemonic.toString(), button->objectName());
    QVERIFY(owners.contains(QStringLiteral("Alt+M")));
}

QUILLET_APP_TEST_MAIN(MainWindowKeysTest)
#include "tst_mainwindow_keys.moc"
