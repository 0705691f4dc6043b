#include "windowplacement.h"

#include "exceptions.h"
#include "filesave.h"
#include "myexception.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

namespace quillet::ui {

namespace {

const char *const kMovedProperty = "quilletSplitterMoved";
const QString kKeeperName = QStringLiteral("quilletPlacementKeeper");
const QString kSplitterPrefix = QStringLiteral("splitter_");

// One "[window]" group of the file: its keys and values, in file order.
using Group = QList<std::pair<QString, QString>>;
using Groups = QList<std::pair<QString, Group>>;

// The file is small and ours alone: "[window]" lines and "key=value" lines
// (the INI layout, so other tools read it too).
Groups readGroups()
{
    QFile file(placementFile());
    Groups groups;
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            groups.append({line.mid(1, line.size() - 2), {}});
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !groups.isEmpty()) {
            groups.last().second.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        }
    }
    return groups;
}

QString join(const QList<int> &numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(u',');
}

// Numbers separated by commas; empty when any part is not a number.
QList<int> numbers(const QString &text)
{
    QList<int> out;
    for (const QString &part : text.split(u',')) {
        bool ok = false;
        out << part.trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return out;
}

// Names in the file keep to letters, digits and "_".
QString fileName(QString name)
{
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            c = u'_';
    return name;
}

QString windowKey(const QWidget *window)
{
    return fileName(window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                   : window->objectName());
}

// Splitters by name: their object name, or their place among the unnamed ones.
QList<std::pair<QString, QSplitter *>> namedSplitters(QWidget *window)
{
    QList<std::pair<QString, QSplitter *>> out;
    int unnamed = 0;
    for (QSplitter *s : window->findChildren<QSplitter *>()) {
        const QString name = s->objectName().isEmpty() ? QStringLiteral("splitter%1").arg(unnamed++)
                                                       : fileName(s->objectName());
        out.append({name, s});
    }
    return out;
}

QRect availableArea(const QWidget *window, const QRect &wanted)
{
    QScreen *screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : wanted;
}

class PlacementKeeper : public QObject {
public:
    explicit PlacementKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(kKeeperName);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Shown or hidden by the program; the window system's own (restored
        // from an icon) leave it as it is.
        if (watched != m_window || !m_window->isWindow())
            return false;
        if (!event->spontaneous()) {
            if (event->type() == QEvent::Show)
                place();
            else if (event->type() == QEvent::Hide)
                keep();
        } else if (m_framePending && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            refitToFrame();
        }
        return false;
    }

private:
    void place()
    {
        const WindowMemory memory = readWindowMemory(windowKey(m_window));
        const QRect wanted = memory.isValid() ? memory.geometry : m_window->geometry();
        const QMargins frame = frameMargins();
        WindowPlacement p = fitToScreen(wanted, memory.isValid(), availableArea(m_window, wanted), frame,
                                        m_window->minimumSize());
        m_window->setGeometry(p.geometry);
        if (p.maximized || memory.maximized)
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
        // A window shown for the first time has no frame yet: the window
        // manager adds it after, and the placement is made again with it.
        m_framePending = frame.isNull() && !m_window->isMaximized();
        m_remembered = memory.isValid();
        for (const auto &[name, splitter] : namedSplitters(m_window)) {
            const QList<int> sizes = memory.splitters.value(name);
            if (sizes.size() == splitter->count())
                splitter->setSizes(sizes);
            // Only what the user moves is kept: a splitter on a page never
            // shown has no sizes worth keeping.
            if (!splitter->property(kMovedProperty).isValid()) {
                splitter->setProperty(kMovedProperty, false);
                connect(splitter, &QSplitter::splitterMoved, splitter,
                        [splitter] { splitter->setProperty(kMovedProperty, true); });
            }
        }
    }

    QMargins frameMargins() const
    {
        return m_window->windowHandle() ? m_window->windowHandle()->frameMargins() : QMargins();
    }

    // The window manager framed the window: what was placed without the
    // frame is placed again with it, once.
    void refitToFrame()
    {
        const QMargins frame = frameMargins();
        if (frame.isNull())
            return;
        m_framePending = false;
        const QRect placed = m_window->geometry();
        const WindowPlacement p = fitToScreen(placed, m_remembered, availableArea(m_window, placed), frame,
                                              m_window->minimumSize());
        if (p.maximized)
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
        else if (p.geometry != placed)
            m_window->setGeometry(p.geometry);
    }

    void keep()
    {
        const QString key = windowKey(m_window);
        WindowMemory memory = readWindowMemory(key);
        memory.maximized = m_window->isMaximized();
        memory.geometry = memory.maximized ? m_window->normalGeometry() : m_window->geometry();
        for (const auto &[name, splitter] : namedSplitters(m_window))
            if (splitter->property(kMovedProperty).toBool())
                memory.splitters[name] = splitter->sizes();
        QString error;
        // The window is going away: the event log says why its place was not kept.
        if (!writeWindowMemory(key, memory, &error))
            Reporter().SetiLogString(QStringLiteral("Posição da janela %1 não gravada: %2").arg(key, error));
    }

    QWidget *m_window;
    bool m_framePending = false; // placed before the window manager framed it
    bool m_remembered = false;   // the geometry placed was the user's
};

} // namespace

WindowPlacement fitToScreen(const QRect &wanted, bool remembered, const QRect &available, const QMargins &frame,
                            const QSize &minimum)
{
    const QRect room = available.marginsRemoved(frame);
    const auto fits = [&room](const QSize &s) { return s.width() <= room.width() && s.height() <= room.height(); };
    WindowPlacement p;
    QSize size = wanted.size();
    if (!fits(size) && remembered)
        size = size.boundedTo(room.size()).expandedTo(minimum);
    if (!fits(size)) {
        // The whole area; restored from maximized it takes the room there is.
        p.maximized = true;
        p.geometry = room;
        return p;
    }
    const int x = qBound(room.left(), wanted.x(), room.right() + 1 - size.width());
    const int y = qBound(room.top(), wanted.y(), room.bottom() + 1 - size.height());
    p.geometry = QRect(QPoint(x, y), size);
    return p;
}

void rememberPlacement(QWidget *window)
{
    if (!window->findChild<QObject *>(kKeeperName, Qt::FindDirectChildrenOnly))
        new PlacementKeeper(window);
}

QString placementFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("windows.ini"));
}

WindowMemory readWindowMemory(const QString &window)
{
    WindowMemory memory;
    for (const auto &[name, keys] : readGroups()) {
        if (name != window)
            continue;
        for (const auto &[key, value] : keys) {
            if (key == QLatin1String("geometry")) {
                if (const QList<int> g = numbers(value); g.size() == 4)
                    memory.geometry = QRect(g[0], g[1], g[2], g[3]);
            } else if (key == QLatin1String("maximized")) {
                memory.maximized = value == QLatin1String("true");
            } else if (key.startsWith(kSplitterPrefix)) {
                if (const QList<int> sizes = numbers(value); !sizes.isEmpty())
                    memory.splitters.insert(key.mid(kSplitterPrefix.size()), sizes);
            }
        }
    }
    return memory;
}

bool writeWindowMemory(const QString &window, const WindowMemory &memory, QString *error)
{
    Group group;
    const QRect &g = memory.geometry;
    group.append({QStringLiteral("geometry"), join({g.x(), g.y(), g.width(), g.height()})});
    group.append({QStringLiteral("maximized"), memory.maximized ? QStringLiteral("true") : QStringLiteral("false")});
    for (auto it = memory.splitters.cbegin(); it != memory.splitters.cend(); ++it)
        group.append({kSplitterPrefix + fileName(it.key()), join(it.value())});

    Groups groups = readGroups();
    const auto own = std::find_if(groups.begin(), groups.end(), [&window](const auto &gr) { return gr.first == window; });
    if (own != groups.end())
        own->second = group;
    else
        groups.append({window, group});
    QByteArray text;
    for (const auto &[name, keys] : std::as_const(groups)) {
        text += '[' + name.toUtf8() + "]\n";
        for (const auto &[key, value] : keys)
            text += key.toUtf8() + '=' + value.toUtf8() + '\n';
        text += '\n';
    }
    const QString file = placementFile();
    if (!QDir().mkpath(QFileInfo(file).path())) {
        if (error)
            *error = QStringLiteral("Cannot create folder \"%1\".").arg(QFileInfo(file).path());
        return false;
    }
    try {
        saveFileAtomically(file, text);
    } catch (const Exception &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

} // namespace quillet::ui
