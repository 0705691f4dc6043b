#pragma once
// The monitor's pictures: an animation that runs or stands, an indicator
// light, and the two clocks (the digital one drives the analogue one).

#include <QLabel>
#include <QTime>
#include <QWidget>

class QTimer;

namespace quillet::monitor {

// A ring whose dots turn while running; grey and still when stopped.
class Animation : public QWidget {
    Q_OBJECT
public:
    Animation(const QString &objectName, const QString &accessibleName, QWidget *parent = nullptr);
    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    bool m_running = false;
    int m_step = 0;
};

// A round light, on or off.
class Light : public QWidget {
    Q_OBJECT
public:
    Light(const QString &objectName, const QString &accessibleName, QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on = false;
};

class AnalogClock : public QWidget {
    Q_OBJECT
public:
    explicit AnalogClock(QWidget *parent = nullptr);
    QTime time() const { return m_time; }
    void setTime(const QTime &time);
    QSize sizeHint() const override { return {96, 96}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTime m_time = QTime::currentTime();
};

// Date ("dd/MM/yyyy") and time, ticking every second.
class DigitalClock : public QLabel {
    Q_OBJECT
public:
    explicit DigitalClock(QWidget *parent = nullptr);

signals:
    void ticked(const QTime &time);

private:
    void tick();
};

} // namespace quillet::monitor
