// Under a real window manager (tests/wm-run.sh: a 1366x768 virtual screen
// and openbox), where a window's frame is added after it is first shown: a
// window is placed with its frame counted, so no part of it leaves the
// screen.

#include "formbasic.h"
#include "windowplacement.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <QtTest>

using namespace quillet;

class WindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void placedWithItsFrame_data();
    void placedWithItsFrame();
};

void WindowFrameTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QFile::remove(ui::placementFile());
}

void WindowFrameTest::placedWithItsFrame_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("maximized");
    // The workbench's first size: as tall as the screen, frame excluded.
    QTest::newRow("as tall as the screen") << QSize(1024, 768) << true;
    QTest::newRow("room for the frame") << QSize(800, 600) << false;
}

void WindowFrameTest::placedWithItsFrame()
{
    QFETCH(QSize, size);
    QFETCH(bool, maximized);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1366, 768));
    TformBasic w(nullptr, QStringLiteral("Orvan - Moldura"));
    w.setObjectName(QStringLiteral("frmMoldura%1").arg(size.height()));
    w.MostraForm(size.width(), size.height());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(!w.windowHandle()->frameMargins().isNull());
    QTRY_COMPARE(w.isMaximized(), maximized);
    QTRY_VERIFY2(screen.contains(w.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w.frameGeometry().x()).arg(w.frameGeometry().y())
                                .arg(w.frameGeometry().width()).arg(w.frameGeometry().height())));
    if (!maximized)
        QCOMPARE(w.size(), size);
}

QTEST_MAIN(WindowFrameTest)
#include "tst_windowframe.moc"
