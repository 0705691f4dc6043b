#pragma once
// The base of the secondary windows: the title frame on top, a content area
// below, shown on its own or docked into a page of another window.

#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace quillet {

class TFrameTop;

enum TBasicFrmStatus { aModified, aOK };

// Gives a control its name (the member name) as Qt object name.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

class TformBasic : public QDialog {
    Q_OBJECT
public:
    explicit TformBasic(QWidget *parent = nullptr, const QString &caption = QStringLiteral("Orvan -"));

    void MostraForm();
    void MostraForm(int width, int height);
    // Docks the window into the container, filling it, and shows it.
    void MostraDocked(QWidget *container);

    int p_Width() const { return FWidth; }
    void setP_Width(int width);
    int p_Height() const { return FHeight; }
    void setP_Height(int height);
    Qt::WindowModality p_Position() const { return FPosition; }
    // Placement: centred on the parent (WindowModal) or on the screen.
    void setP_Position(Qt::WindowModality position);
    Qt::WindowFlags p_Border() const { return FBorderStyle; }
    void setP_Border(Qt::WindowFlags border);
    TBasicFrmStatus p_BasicFrmStatus() const { return FBasicFrmSatus; }
    void setP_BasicFrmStatus(TBasicFrmStatus status) { FBasicFrmSatus = status; }

    TFrameTop *frameTopBasic = nullptr;
    // Where derived windows put their controls.
    QWidget *content() const { return m_content; }

protected:
    // The "OK" button (cxbtnOK) at the right of a bottom row of the layout.
    QPushButton *addOkPanel(QVBoxLayout *layout);

private:
    void centre();

    int FWidth = 0;
    int FHeight = 0;
    Qt::WindowModality FPosition = Qt::WindowModal;
    Qt::WindowFlags FBorderStyle = Qt::Dialog;
    TBasicFrmStatus FBasicFrmSatus = aOK;
    QWidget *m_content = nullptr;
};

} // namespace quillet
