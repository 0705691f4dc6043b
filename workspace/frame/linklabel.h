#pragma once
// A text drawn as a link that acts as a button: clicked by the mouse or, when
// focused, by Space or Enter; accessible as a button named by its text.
// Disabled, it takes the style's disabled text colour, so the state shows.

#include <QLabel>

namespace quillet {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &objectName, const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
};

} // namespace quillet
