#include "accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QTextDocumentFragment>
#include <QWidget>

namespace quillet::ui {

namespace {

const char *const kButtonProperty = "quilletAccessibleButton";

// A widget marked as a button: the button role and a press action that
// clicks it as the mouse would.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    // A label without a name of its own is named by what it shows now.
    QString text(QAccessible::Text t) const override
    {
        const auto *label = qobject_cast<const QLabel *>(widget());
        if (t == QAccessible::Name && label && widget()->accessibleName().isEmpty())
            return ui::shownText(label);
        return QAccessibleWidget::text(t);
    }
    void doAction(const QString &action) override
    {
        if (action != pressAction() || !widget()->isEnabled())
            return;
        const QPointF centre = QRectF(widget()->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, widget()->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, widget()->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
        QCoreApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(kButtonProperty).toBool())
        return new ButtonAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

static const char *const marqueeProperty = "quilletMarqueeText";

void setMarqueeText(QLabel *label, const QString &text)
{
    label->setProperty(marqueeProperty, text);
    label->setAccessibleName(text);
}

QString shownText(const QLabel *label)
{
    if (const QVariant whole = label->property(marqueeProperty); whole.isValid())
        return whole.toString();
    QString text = Qt::mightBeRichText(label->text()) || label->textFormat() == Qt::RichText
                       ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                       : label->text();
    // "&" marks the shortcut letter; "&&" shows one ampersand.
    if (label->buddy())
        text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    return text;
}

void markAsButton(QWidget *widget, const QString &name)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kButtonProperty, true);
    // A label's text is its name: a fixed name would be left behind when the
    // text changes.
    const auto *label = qobject_cast<const QLabel *>(widget);
    widget->setAccessibleName(label && (name.isEmpty() || name == shownText(label)) ? QString() : name);
}

} // namespace quillet::ui
