#pragma once
// Inner tab "Criar um afazer" of the notes window: the to-do item being
// written, with its priority, icon and status.

#include "todofile.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillet::notes {

class TodoCreatePage : public QWidget {
    Q_OBJECT
public:
    explicit TodoCreatePage(QWidget *parent = nullptr);

    // The byte of the chosen priority or status; nothing when none is chosen.
    std::optional<std::uint8_t> chosenPriority() const;
    std::optional<std::uint8_t> chosenStatus() const;
    // Chooses "Normal", "Não iniciado" and "Nota".
    void chooseDefaults();

    QLabel *lblTodoTitle = nullptr;
    QLineEdit *cxtextedtTodoTitle = nullptr;
    QLabel *lblTodoProject = nullptr;
    QLineEdit *cxtextedtTodoProject = nullptr;
    QLabel *lblTodoUser = nullptr;
    QLineEdit *cxtextedtTodoUser = nullptr;
    QLabel *lblTodoNotes = nullptr;
    QPlainTextEdit *cxmemoTodoNotas = nullptr;
    QLabel *lblTodoPriority = nullptr;
    QComboBox *cxComboBoxTodoPriority = nullptr;
    QLabel *lblTodoIcon = nullptr;
    QComboBox *jvImageComboBox2 = nullptr;
    QLabel *lblTodoStatus = nullptr;
    QComboBox *cxComboBoxTodoStatus = nullptr;
    QLabel *lblTodoAdded = nullptr;
    QPushButton *cxbtnTodoADD = nullptr;
};

} // namespace quillet::notes
