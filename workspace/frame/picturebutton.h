#pragma once
// A picture that acts as a button for the keyboard too: it takes the focus
// with Tab, shows the style's focus frame, and is pressed by Space or Enter,
// or from anywhere in its window by its Alt shortcut, which its tool tip
// names. The mouse is left to the window that owns it.

#include <QKeySequence>
#include <QLabel>

namespace quillet {

class PictureButton : public QLabel {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);

    // The shortcut, added to the tool tip as "Atalho: Alt+M" (set the tool
    // tip first).
    void setShortcut(const QKeySequence &key);
    QKeySequence shortcut() const { return m_shortcut; }

signals:
    // Pressed from the keyboard while enabled.
    void activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QKeySequence m_shortcut;
};

} // namespace quillet
