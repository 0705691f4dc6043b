#pragma once
// Windows open inside the screen's available area and come back with the
// size, position and splitter positions the user left them in. These are
// kept per user in "windows.ini" in the user's configuration folder, one
// group per window (by object name).

#include <QList>
#include <QMap>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace quillet::ui {

struct WindowPlacement {
    QRect geometry; // frame excluded; the normal geometry when maximized
    bool maximized = false;
};

// Where a window asking for wanted (frame excluded) goes in the available
// area. A geometry the user left (remembered) that does not fit is shrunk
// and moved inside; the window's own size that does not fit, or anything
// that cannot shrink below minimum, is maximized.
WindowPlacement fitToScreen(const QRect &wanted, bool remembered, const QRect &available,
                            const QMargins &frame = {}, const QSize &minimum = {});

// Makes a window follow the rules above each time it is shown, and keep its
// geometry and the splitters the user moved each time it is hidden. Docked
// (not a window of its own) it does nothing.
void rememberPlacement(QWidget *window);

// The remembered state of one window.
struct WindowMemory {
    QRect geometry;
    bool maximized = false;
    QMap<QString, QList<int>> splitters; // by splitter name
    bool isValid() const { return geometry.isValid(); }
};

// The file, and reading and writing one window's state in it. A write that
// fails leaves the file as it was and answers false with the reason.
QString placementFile();
WindowMemory readWindowMemory(const QString &window);
bool writeWindowMemory(const QString &window, const WindowMemory &memory, QString *error = nullptr);

} // namespace quillet::ui
