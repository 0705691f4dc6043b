#pragma once
// Small makers for the controls the workbench's windows share: each control
// gets its object name, SQL editors their lexer and the find messages.

#include "sqleditor.h"
#include "sqllexer.h"

#include <QAction>
#include <QPushButton>

namespace quillet::workbench {

inline SqlEditor *newSqlEditor(QWidget *parent, const char *name)
{
    auto *e = new SqlEditor(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setLexer(new SqlLexer(e));
    e->setNotFoundMessages(true);
    e->setSqlAssist(true);
    return e;
}

inline QPushButton *newButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// An action of owner's context menu (owner shows its actions as the menu).
inline QAction *newAction(QWidget *owner, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    owner->addAction(a);
    return a;
}

} // namespace quillet::workbench
