/*
 * Paints the monitor's small status widgets. The setters store a value and call update(), and the
 * paint handlers draw from that stored state alone, scaled to the shorter side of the widget. The
 * animation advances by its own timer, while the analogue clock has none and shows the last time
 * handed to setTime. DigitalClock reads the system time once a second and emits it, so that
 * another clock can follow.
 */
#include "indicators.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace quillet::monitor {

Animation::Animation(const QString &objectName, const QString &accessibleName, QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setMinimumSize(48, 48);
    m_timer->setInterval(120);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The step wraps within 0..7, one position per dot, so a full turn takes 8 * 120 = 960 ms.
        m_step = (m_step + 1) % 8;
        update();
    });
}

void Animation::setRunning(bool running)
{
    m_running = running;
    if (running)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void Animation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const qreal radius = side * 0.35;
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * M_PI / 4;
        QColor c = m_running ? QColor(0, 128, 128) : QColor(170, 170, 170);
        // Opacity rises with the distance from the current step. At step 3, dot 3 gives 0 and
        // alpha 0.25, while dot 2 gives (2 - 3 + 8) % 8 = 7 and alpha 1.0. Adding 8 keeps the
        // remainder from going negative.
        if (m_running)
            c.setAlphaF(0.25 + 0.75 * ((i - m_step + 8) % 8) / 7.0);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(radius * std::cos(angle), radius * std::sin(angle)), side * 0.08, side * 0.08);
    }
}

Light::Light(const QString &objectName, const QString &accessibleName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setMinimumSize(16, 16);
}

void Light::setOn(bool on)
{
    m_on = on;
    update();
}

void Light::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The two pixels taken off leave a margin of one on each side, so the outline is not cut at
    // the widget's edge.
    const qreal side = qMin(width(), height()) - 2;
    p.setPen(QColor(60, 60, 60));
    p.setBrush(m_on ? QColor(40, 200, 60) : QColor(60, 80, 60));
    p.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

AnalogClock::AnalogClock(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxclck1"));
    setAccessibleName(QStringLiteral("Relógio"));
    setMinimumSize(80, 80);
}

void AnalogClock::setTime(const QTime &time)
{
    m_time = time;
    update();
}

void AnalogClock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    // From here on the face is drawn in a square of 200 units centred on the origin, whatever the
    // widget's size.
    p.scale(side / 200.0, side / 200.0);
    p.setPen(QPen(palette().color(QPalette::WindowText), 3));
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(QPointF(0, 0), 95, 95);
    for (int i = 0; i < 12; ++i) {
        p.drawLine(0, -85, 0, -75);
        // Twelve turns of 30 degrees make a full circle, so the hands below start again from the
        // upright position.
        p.rotate(30);
    }
    // Draws a hand pointing at twelve, turned clockwise by the given degrees, with a tail of 8
    // units behind the centre. Save and restore keep one hand's rotation from adding to the next.
    auto hand = [&p](qreal degrees, qreal length, qreal width, const QColor &color) {
        p.save();
        p.rotate(degrees);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 8), QPointF(0, -length));
        p.restore();
    };
    const QColor ink = palette().color(QPalette::WindowText);
    // The minutes move the hour hand on between the hours: 15:30 gives 30 * (3 + 0.5) = 105
    // degrees.
    hand(30.0 * (m_time.hour() % 12 + m_time.minute() / 60.0), 50, 6, ink);
    hand(6.0 * (m_time.minute() + m_time.second() / 60.0), 72, 4, ink);
    hand(6.0 * m_time.second(), 80, 1.5, QColor(0, 128, 128));
}

DigitalClock::DigitalClock(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("jvclck1"));
    setAlignment(Qt::AlignCenter);
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &DigitalClock::tick);
    timer->start();
    // Fills the label at once instead of after the first second. Nobody can be connected to ticked
    // yet, so this first signal reaches no one.
    tick();
}

void DigitalClock::tick()
{
    // One reading serves both the text and the signal, so a clock that follows shows the same
    // second.
    const QDateTime now = QDateTime::currentDateTime();
    setText(now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    emit ticked(now.time());
}

} // namespace quillet::monitor
