#include "accessibility.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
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

void markAsButton(QWidget *widget, const QString &name)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kButtonProperty, true);
    widget->setAccessibleName(name);
}

} // namespace quillet::ui
