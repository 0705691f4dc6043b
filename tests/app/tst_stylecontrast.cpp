// Every visual style, judged on rendered pixels: the main window and each
// page of the workbench are drawn offscreen, and the text of every label,
// field, combo, check box and button, the tool icons and the title frame's logo are
// measured against the background they are drawn on (WCAG contrast ratio:
// 4.5:1 for enabled text, 3:1 for disabled text and for pictures).

#include "apptest.h"
#include "frametop.h"
#include "scriptsql.h"
#include "wbtest.h"
#include "windowcontext.h"

#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace quillet;
using namespace quillet::test;

namespace {

double channel(int c)
{
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The background of an area is its most frequent colour. Text is judged by
// its pixel farthest from that colour (the core of a glyph stroke, not its
// antialiased edge); a picture by the middle one of its drawn pixels, so
// that a bright detail does not carry a shape that cannot be seen.
struct Measure {
    double ratio = 0;
    double picture = 0;
    QRgb background = 0, ink = 0;
};

Measure measure(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    Measure m;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), m.background = it.key();
    QList<double> drawn;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrast(it.key(), m.background);
        if (c > m.ratio)
            m.ratio = c, m.ink = it.key();
        if (c > 1.2)
            drawn.append(QList<double>(it.value(), c));
    }
    if (!drawn.isEmpty()) {
        std::nth_element(drawn.begin(), drawn.begin() + drawn.size() / 2, drawn.end());
        m.picture = drawn[drawn.size() / 2];
    }
    return m;
}

// Where a widget draws its text (or its picture), in its own coordinates;
// empty when it shows none.
QRect inkArea(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text().trimmed().isEmpty() ? QRect() : l->contentsRect();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text().isEmpty() ? QRect() : e->rect().adjusted(4, 4, -4, -4);
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->currentText().isEmpty())
            return {};
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.editable = c->isEditable();
        return c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
    }
    if (auto *b = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        return b->text().isEmpty() ? QRect() : b->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, b);
    }
    if (auto *t = qobject_cast<QToolButton *>(w)) {
        if (t->icon().isNull() || t->toolButtonStyle() != Qt::ToolButtonIconOnly)
            return t->text().isEmpty() ? QRect() : t->rect().adjusted(3, 3, -3, -3);
        QRect icon(QPoint(), t->iconSize());
        icon.moveCenter(t->rect().center());
        return icon;
    }
    if (auto *p = qobject_cast<QPushButton *>(w))
        return p->text().isEmpty() ? QRect() : p->rect().adjusted(4, 4, -4, -4);
    return {};
}

bool isPicture(QWidget *w)
{
    auto *t = qobject_cast<QToolButton *>(w);
    return t && !t->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonIconOnly;
}

// Every visible control of the window under its minimum contrast, as
// "name: ratio (ink on background)".
QStringList lowContrast(QWidget *window, int *measured)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != window || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect local = inkArea(w);
        if (local.width() < 4 || local.height() < 4)
            continue;
        const QRect area(w->mapTo(window, local.topLeft()), local.size());
        if (!window->visibleRegion().contains(area.center()))
            continue;
        const Measure m = measure(image, area);
        ++*measured;
        const double needed = (!w->isEnabled() || isPicture(w)) ? 3.0 : 4.5;
        if ((isPicture(w) ? m.picture : m.ratio) < needed)
            out << QStringLiteral("%1 (%2%3): %4 (#%5 on #%6)")
                       .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                            w->isEnabled() ? QString() : QStringLiteral(", disabled"))
                       .arg(m.ratio, 0, 'f', 2)
                       .arg(m.ink & 0xffffff, 6, 16, QLatin1Char('0'))
                       .arg(m.background & 0xffffff, 6, 16, QLatin1Char('0'));
    }
    return out;
}

// The title frame's logo: the program's name drawn on the frame.
QStringList lowContrastLogo(QWidget *window)
{
    QStringList out;
    for (TFrameTop *frame : window->findChildren<TFrameTop *>()) {
        if (!frame->isVisible())
            continue;
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area(frame->jvImg1->mapTo(window, QPoint()), frame->jvImg1->size());
        const Measure m = measure(image, area);
        if (m.picture < 3.0)
            out << QStringLiteral("jvImg1: %1").arg(m.picture, 0, 'f', 2);
    }
    return out;
}

} // namespace

class StyleContrastTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyStyle_data();
    void everyStyle();

private:
    TestEnv m_env;
    std::unique_ptr<App> m_app;
    std::unique_ptr<TfrmScriptSQL> m_wb;
    WindowContext m_ctx;
};

void StyleContrastTest::initTestCase()
{
    ui::setResponder([](const ui::DialogRequest &) { return QString(); });
    const QString db = m_env.file(QStringLiteral("cores.fdb"));
    createFixtureDatabase(db);
    m_app = std::make_unique<App>();
    m_app->w->resize(1024, 700);
    m_app->w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app->w.get()));
    // Something to read in every field; some fields are disabled at start.
    for (QLineEdit *e : m_app->w->findChildren<QLineEdit *>())
        if (e->text().isEmpty())
            e->setText(QStringLiteral("Texto 0123"));

    profiles::ConnectionInputs in;
    in.type = QStringLiteral("Local");
    in.path = db;
    in.password = QStringLiteral("masterkey");
    QSignalSpy finished(m_app->session.get(), &ConnectionSession::connectFinished);
    m_app->session->ConfigureConnection(in);
    m_app->session->Connect();
    QVERIFY(finished.wait(60000));
    m_ctx.session = m_app->session.get();
    m_ctx.projectFolder = m_env.file(QStringLiteral("Projetos"));
    m_ctx.connectionName = QStringLiteral("CORES");
    QDir().mkpath(m_ctx.connectionFolder());
    ProjectsFolder = m_env.file(QStringLiteral("user"));
    QDir().mkpath(ProjectsFolder);
    m_wb.reset(createWorkbench(m_ctx));
    QSignalSpy loaded(m_wb.get(), &TfrmScriptSQL::metadataLoaded);
    m_wb->show();
    QVERIFY(loaded.wait(60000));
    // The warnings that show only now and then are judged too.
    for (QWidget *window : {static_cast<QWidget *>(m_app->w.get()), static_cast<QWidget *>(m_wb.get())})
        for (const char *name : {"lblConnectionLost", "lblFBNotFounded", "lblIBNotFounded"})
            if (auto *warning = window->findChild<QLabel *>(QLatin1String(name)))
                warning->show();
}

void StyleContrastTest::cleanupTestCase()
{
    m_wb.reset();
    m_app.reset();
    ui::setResponder(nullptr);
}

void StyleContrastTest::everyStyle_data()
{
    QTest::addColumn<QString>("style");
    for (const QString &name : StyleNames())
        QTest::newRow(qPrintable(name)) << name;
}

void StyleContrastTest::everyStyle()
{
    QFETCH(QString, style);
    SetVisualStyle(style);
    QCoreApplication::processEvents();
    int measured = 0;
    QStringList low = lowContrastLogo(m_wb.get());
    low << lowContrast(m_app->w.get(), &measured);
    QTabWidget *pages = m_wb->cxPageControlMaster;
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        for (const QString &l : lowContrast(m_wb.get(), &measured))
            low << pages->tabText(i) + QStringLiteral(" / ") + l;
    }
    QVERIFY2(measured > 100, qPrintable(QString::number(measured)));
    for (const QString &l : std::as_const(low))
        qWarning("%s", qPrintable(l)); // the failure message alone is cut short
    QVERIFY2(low.isEmpty(), qPrintable(low.join(u'\n')));
}

QUILLET_APP_TEST_MAIN(StyleContrastTest)
#include "tst_stylecontrast.moc"
