#pragma once
// "Como usar o programa": balloons shown one after the other over the main
// window's controls, each for its time, driven by a timer so the window stays
// usable while the tour runs.

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

namespace quillet {

class TfrmPrincipal;

class Tour : public QObject {
    Q_OBJECT
public:
    struct Step {
        QPointer<QWidget> anchor;
        QString title;
        QString text;
        int ms;
    };
    // delayFactor scales every step's time (tests run it at 0).
    Tour(TfrmPrincipal *window, double delayFactor);

    // Asks first; on "yes" shows the first balloon and returns.
    void start();
    bool running() const;
    // The 16 steps over the window's controls.
    static QList<Step> steps(TfrmPrincipal *window);

signals:
    void finished();

private:
    void next();

    TfrmPrincipal *m_window;
    double m_delayFactor;
    QList<Step> m_steps;
    int m_index = -1;
    QTimer *m_timer;
};

} // namespace quillet
