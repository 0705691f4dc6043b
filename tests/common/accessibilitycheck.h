#pragma once
// Walks a window's accessibility tree, as a screen reader sees it, and lists
// every visible element a user can edit or press that has no name, and every
// label announced with a name other than the text it shows.

#include "accessibility.h"

#include <QAccessible>
#include <QLabel>
#include <QStringList>
#include <QTabWidget>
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

// Visible labels with a text whose accessible name is not that text, as
// "name: announced / shown".
inline QStringList misnamedLabels(QWidget *window)
{
    QStringList out;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(label);
        const QString announced = node ? node->text(QAccessible::Name).trimmed() : QString();
        const QString shown = ui::shownText(label).trimmed();
        if (announced != shown)
            out << QStringLiteral("%1: \"%2\" / \"%3\"").arg(label->objectName(), announced, shown);
    }
    return out;
}

// misnamedLabels on every page of every tab widget of the window, each page
// shown in turn; the pages shown before are shown again afterwards.
inline QStringList misnamedLabelsOnEveryPage(QWidget *window)
{
    QStringList out = misnamedLabels(window);
    const QList<QTabWidget *> all = window->findChildren<QTabWidget *>();
    QList<int> shown;
    for (QTabWidget *tabs : all) {
        shown << tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            for (const QString &m : misnamedLabels(window))
                if (!out.contains(m))
                    out << m;
        }
    }
    // Inner pages first, so each outer page comes back with its own state.
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        all[i]->setCurrentIndex(shown[i]);
    return out;
}

} // namespace quillet::test

// Fails the running test when a label on any page of the window is
// announced with a name other than the text it shows.
#define QUILLET_VERIFY_LABELS_READ_AS_SHOWN(window)                                                \
    do {                                                                                           \
        const QStringList misnamed_ = quillet::test::misnamedLabelsOnEveryPage(window);                       \
        QVERIFY2(misnamed_.isEmpty(), qPrintable(misnamed_.join(QLatin1Char('\n'))));             \
    } while (false)
