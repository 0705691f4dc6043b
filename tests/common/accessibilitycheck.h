#pragma once
// Walks a window's accessibility tree, as a screen reader sees it, and lists
// every visible element a user can edit or press that has no name.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace quillet::test {

inline void collectUnnamed(QAccessibleInterface *node, QStringList &out, int depth = 0)
{
    if (!node || depth > 40)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    static const QList<QAccessible::Role> actable = {
        QAccessible::EditableText, QAccessible::PushButton, QAccessible::Button, QAccessible::CheckBox,
        QAccessible::RadioButton,  QAccessible::ComboBox,   QAccessible::SpinBox, QAccessible::Link};
    const bool editable = state.editable || node->role() == QAccessible::EditableText;
    if ((editable || actable.contains(node->role())) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject *o = node->object();
        out << QStringLiteral("%1 (%2, role %3)")
                   .arg(o ? o->objectName() : QStringLiteral("?"),
                        o ? QString::fromLatin1(o->metaObject()->className()) : QString())
                   .arg(int(node->role()));
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), out, depth + 1);
}

// The unnamed editable or pressable elements under a window.
inline QStringList unnamedControls(QWidget *window)
{
    QStringList out;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

} // namespace quillet::test
