/*
 * Paints a picture's alpha shape in the button's ButtonText colour and sets it as the button's
 * icon. The IconTint made here is a child of the button, which deletes it, and it keeps the
 * unpainted shape so every redraw starts from the same image.
 */
#include "tintedicon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QPainter>

namespace quillet::ui {

namespace {

QPixmap filled(const QImage &shape, const QColor &colour)
{
    QImage out = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps only the shape's alpha: a half-transparent pixel becomes the colour at half
    // strength.
    p.fillRect(out.rect(), colour);
    p.end();
    return QPixmap::fromImage(out);
}

class IconTint : public QObject {
public:
    IconTint(QAbstractButton *button, const QString &file) : QObject(button), m_button(button), m_shape(file)
    {
        apply();
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
            apply();
        // Returning false lets the button handle the change as well.
        return false;
    }

private:
    void apply()
    {
        const QPalette &p = m_button->palette();
        QIcon icon;
        icon.addPixmap(filled(m_shape, p.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
        icon.addPixmap(filled(m_shape, p.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
        m_button->setIcon(icon);
    }

    QAbstractButton *m_button;
    QImage m_shape;
};

} // namespace

void setTintedIcon(QAbstractButton *button, const QString &file) { new IconTint(button, file); }

} // namespace quillet::ui
