#pragma once
// Small pieces the generator, grants and query pages build their controls
// and messages with.

#include <QString>
#include <QStringList>

#include <exception>

class QLabel;
class QPushButton;
class QWidget;

namespace quillet {

class SqlEditor;

namespace workbench {

// An SQL editor with the SQL lexer, named for tests and the tool panel.
SqlEditor *newSqlEditor(QWidget *parent, const char *name);
QPushButton *newButton(QWidget *parent, const char *name, const QString &text);
// A label that names a field: its buddy.
QLabel *newBuddyLabel(const QString &text, QWidget *buddy, QWidget *parent);

// The message of an error a database job raised.
QString errorText(std::exception_ptr error);
// Appends text as a new last line of the editor.
void appendLine(SqlEditor *editor, const QString &text);

} // namespace workbench
} // namespace quillet
