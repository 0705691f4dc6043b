// Windows inside the screen's available area, and their geometry and
// splitter positions kept per user between openings.

#include "eventlog.h"
#include "formbasic.h"
#include "testenv.h"
#include "windowplacement.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;
using ui::fitToScreen;

// Tests two layers: fitToScreen as a pure calculation fed from a table of rectangles, and real
// windows that are shown and hidden so that their geometry and splitter sizes pass through the
// placement file. The window tests share the object name frmProbe and so the same entry in that
// file, which is why init() removes it before a test starts. Showing a window applies what is kept
// for its name, hiding it writes the current state back, and the tests read or plant that state
// with readWindowMemory and writeWindowMemory.
Q_DECLARE_METATYPE(QMargins)

namespace {

// A base window with a splitter, as the program's windows are built.
struct Window : TformBasic {
    QSplitter *split = nullptr;
    explicit Window(const QSize &size)
    {
        // The object name is the key of the window's entry in the placement file; the tests read
        // and write the entry under the same string.
        setObjectName(QStringLiteral("frmProbe"));
        auto *layout = new QVBoxLayout(content());
        split = new QSplitter(content());
        // Splitter sizes are kept by the splitter's own object name, so it needs one that stays
        // the same between openings.
        split->setObjectName(QStringLiteral("splitProbe"));
        split->addWidget(new QTextEdit(split));
        split->addWidget(new QTextEdit(split));
        // Both halves start equal, so a first half larger than the second can only come from a
        // moved handle or from remembered sizes.
        split->setSizes({100, 100});
        layout->addWidget(split);
        setP_Width(size.width());
        setP_Height(size.height());
        setP_Position(Qt::ApplicationModal);
    }
};

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

} // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before each test function and each data row. Removing a file that does
    // not exist just returns false.
    void init() { QFile::remove(ui::placementFile()); }
    void fit_data();
    void fit();
    void ownSizeLargerThanScreenIsMaximized();
    void geometryAndSplittersRemembered();
    void rememberedOffScreenComesBackInside();
    void failedWriteIsLogged();

private:
    TestEnv m_env;
};

void WindowPlacementTest::fit_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<bool>("remembered");
    // QMargins travels through the test table as a QVariant, hence the metatype declaration at the
    // top.
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximized");
    // A 1366x768 screen with a 28-pixel panel at the top.
    const QRect area(0, 28, 1366, 740);
    QTest::newRow("fits") << QRect(100, 100, 800, 600) << false << QMargins() << QSize() << QRect(100, 100, 800, 600)
                          << false;
    // The area ends at 28 + 740 = 768, and 400 + 600 reaches 1000, so y becomes 768 - 600 = 168
    // while x stays.
    QTest::newRow("bottom moved up") << QRect(300, 400, 800, 600) << false << QMargins() << QSize()
                                     << QRect(300, 168, 800, 600) << false;
    QTest::newRow("above the panel moved down") << QRect(-50, 0, 400, 300) << true << QMargins() << QSize()
                                                << QRect(0, 28, 400, 300) << false;
    // The geometry excludes the frame: with margins of 2 at the left and 24 at the top, the
    // contents start at 0 + 2 and 28 + 24 = 52. The framed height, 700 + 24 + 2 = 726, still fits
    // in 740.
    QTest::newRow("frame counted") << QRect(0, 28, 800, 700) << false << QMargins(2, 24, 2, 2) << QSize()
                                   << QRect(2, 52, 800, 700) << false;
    // 768 is taller than the 740 available. A size that was not remembered is not cut down: the
    // window is maximized over the whole area.
    QTest::newRow("own size too tall: maximized")
        << QRect(171, 40, 1024, 768) << false << QMargins() << QSize() << area << true;
    // The same rectangle, once remembered, is cut to 740 high and moved up to 28; its width fits,
    // since 171 + 1024 = 1195.
    QTest::newRow("remembered too tall: shrunk")
        << QRect(171, 40, 1024, 768) << true << QMargins() << QSize() << QRect(171, 28, 1024, 740) << false;
    // Shrinking to 1366 wide would go below the minimum of 1400, so even a remembered window ends
    // up maximized.
    QTest::newRow("remembered, cannot shrink enough")
        << QRect(0, 0, 1600, 900) << true << QMargins() << QSize(1400, 500) << area << true;
}

void WindowPlacementTest::fit()
{
    QFETCH(QRect, wanted);
    QFETCH(bool, remembered);
    QFETCH(QMargins, frame);
    QFETCH(QSize, minimum);
    // The area must stay equal to the one in fit_data(), which is the expected geometry of the
    // maximized rows.
    const ui::WindowPlacement p = fitToScreen(wanted, remembered, QRect(0, 28, 1366, 740), frame, minimum);
    QTEST(p.geometry, "geometry");
    QTEST(p.maximized, "maximized");
}

void WindowPlacementTest::ownSizeLargerThanScreenIsMaximized()
{
    // The offscreen screen is smaller than the window's own size.
    const QSize big = available().size() + QSize(200, 200);
    Window w(big);
    w.show();
    QVERIFY(w.isMaximized());
    QTRY_VERIFY(available().contains(w.frameGeometry()));
    // A window that fits keeps its size and is brought inside.
    Window small(QSize(300, 200));
    // Placed about 200 pixels too far right and 150 too low for its size, so passing needs a real
    // move on show.
    small.move(available().bottomRight() - QPoint(100, 50));
    small.show();
    QVERIFY(!small.isMaximized());
    QCOMPARE(small.size(), QSize(300, 200));
    QVERIFY(available().contains(small.geometry()));
}

void WindowPlacementTest::geometryAndSplittersRemembered()
{
    const QRect kept(40, 60, 420, 330);
    {
        Window w(QSize(500, 400));
        w.show();
        // Set after show(), so that the placement done on showing cannot replace it.
        w.setGeometry(kept);
        // The user drags the splitter's handle.
        QSplitterHandle *handle = w.split->handle(1);
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(60, 0));
        QVERIFY(w.split->sizes().at(0) > w.split->sizes().at(1));
        // Hiding is what writes the entry; the file is read back while the window still exists.
        w.hide();
        const QList<int> moved = w.split->sizes();
        const ui::WindowMemory m = ui::readWindowMemory(QStringLiteral("frmProbe"));
        QCOMPARE(m.geometry, kept);
        QVERIFY(!m.maximized);
        QCOMPARE(m.splitters.value(QStringLiteral("splitProbe")), moved);
    }
    // Built with another size and an even splitter, so matching values can only come from the
    // file.
    Window again(QSize(500, 400));
    again.show();
    QCOMPARE(again.geometry(), kept);
    QCOMPARE(again.split->sizes(), ui::readWindowMemory(QStringLiteral("frmProbe")).splitters.value("splitProbe"));
    // Unmoved this time, the splitter keeps what it had.
    again.hide();
    QVERIFY(ui::readWindowMemory(QStringLiteral("frmProbe")).splitters.contains(QStringLiteral("splitProbe")));
}

void WindowPlacementTest::rememberedOffScreenComesBackInside()
{
    // Left on a larger screen that is gone now.
    ui::WindowMemory m;
    // Starts 400 pixels beyond the right edge and is 300 wider than the area, so it has to be both
    // moved and shrunk.
    m.geometry = QRect(available().right() + 400, 50, available().width() + 300, 300);
    QVERIFY(ui::writeWindowMemory(QStringLiteral("frmProbe"), m));
    Window w(QSize(300, 200));
    w.show();
    QVERIFY(!w.isMaximized());
    QTRY_VERIFY(available().contains(w.frameGeometry()));
    // The width is cut until window and frame together fill the area; the height already fitted
    // and keeps its 300.
    QCOMPARE(w.frameGeometry().width(), available().width());
    QCOMPARE(w.height(), 300);
}

void WindowPlacementTest::failedWriteIsLogged()
{
    // The file's place is taken by a folder: the rename over it fails.
    QDir().mkpath(ui::placementFile());
    {
        Window w(QSize(300, 200));
        w.show();
        w.hide();
    }
    // Has to go here: the QFile::remove in init() cannot delete a folder, and later tests would be
    // unable to store anything.
    QDir(ui::placementFile()).removeRecursively();
    QFile log(LogFileName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromLatin1(log.readAll()).contains(QStringLiteral("frmProbe")));
}

QTEST_MAIN(WindowPlacementTest)
#include "tst_windowplacement.moc"
