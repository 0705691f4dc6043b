#pragma once
// The title bar frame shown at the top of every secondary window: the maker's
// small logo, a gradient title bar with the window's title and a close button.

#include <QFrame>

class QLabel;
class QPushButton;

namespace quillet {

class GradientBar;

class TFrameTop : public QFrame {
    Q_OBJECT
public:
    explicit TFrameTop(QWidget *parent = nullptr);

    QString p_FrameTopTitle() const { return FFrametopTitle; }
    void setP_FrameTopTitle(const QString &title);

    QLabel *jvImg1 = nullptr;
    GradientBar *FrameTopTitle = nullptr;
    QPushButton *btnCloseForm = nullptr;

private:
    QString FFrametopTitle;
};

// A bar with a horizontal gradient from teal and a white, left-aligned label.
class GradientBar : public QWidget {
    Q_OBJECT
public:
    explicit GradientBar(const QString &text, QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }
    QString text() const;
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
};

} // namespace quillet
