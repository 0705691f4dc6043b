/*
 * Builds the form on which a to-do item is written: text fields, three choosers and a button, laid
 * out in one grid. Each chooser carries the value for the file as item data beside the text it
 * shows, so the order of its entries is free of the numbers stored. The page neither checks nor
 * saves anything itself; its public widgets and the two chosen...() getters are there for its user
 * to read.
 */
#include "todocreatepage.h"

#include "formbasic.h"
#include "todolistmodel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillet::notes {

namespace {

// The entries of the choosers with the bytes they stand for.
struct Choice {
    const char *text;
    std::uint8_t value;
};
// Position and byte differ: "Completado" stands last in its list but has byte 1, and the
// priorities run from byte 4 down to 0. The spelling also differs from priorityTexts() in places
// ("Muito Alta" here, "Muito alta" there), so match by byte, not by text.
const Choice kPriorities[] = {{"Muito Alta", 4}, {"Alta", 3}, {"Normal", 2}, {"Baixa", 1}, {"MuitoBaixa", 0}};
const Choice kStatuses[] = {{"Não iniciado", 0}, {"Em progresso", 2}, {"Postergado", 3}, {"Completado", 1}};

template <std::size_t N>
void fill(QComboBox *box, const Choice (&choices)[N])
{
    for (const Choice &c : choices)
        box->addItem(QString::fromUtf8(c.text), int(c.value));
}

std::optional<std::uint8_t> chosen(const QComboBox *box)
{
    // With no entry chosen currentData() is an invalid variant and toInt() gives 0, which would
    // pass for the lowest priority or "Não iniciado".
    if (box->currentIndex() < 0)
        return std::nullopt;
    return std::uint8_t(box->currentData().toInt());
}

} // namespace

TodoCreatePage::TodoCreatePage(QWidget *parent) : QWidget(parent)
{
    lblTodoTitle = named(new QLabel(QStringLiteral("Titulo"), this), "lblTodoTitle");
    cxtextedtTodoTitle = named(new QLineEdit(this), "cxtextedtTodoTitle");
    lblTodoProject = named(new QLabel(QStringLiteral("Projeto"), this), "lblTodoProject");
    cxtextedtTodoProject = named(new QLineEdit(this), "cxtextedtTodoProject");
    // Tab passes over this field, but a click still lets the user change it; the user field below
    // is read-only as well.
    cxtextedtTodoProject->setFocusPolicy(Qt::ClickFocus);
    lblTodoUser = named(new QLabel(QStringLiteral("Usuario"), this), "lblTodoUser");
    cxtextedtTodoUser = named(new QLineEdit(this), "cxtextedtTodoUser");
    cxtextedtTodoUser->setReadOnly(true);
    cxtextedtTodoUser->setFocusPolicy(Qt::ClickFocus);
    lblTodoNotes = named(new QLabel(QStringLiteral("Nota"), this), "lblTodoNotes");
    cxmemoTodoNotas = named(new QPlainTextEdit(this), "cxmemoTodoNotas");
    lblTodoPriority = named(new QLabel(QStringLiteral("Prioridade"), this), "lblTodoPriority");
    cxComboBoxTodoPriority = named(new QComboBox(this), "cxComboBoxTodoPriority");
    fill(cxComboBoxTodoPriority, kPriorities);
    lblTodoIcon = named(new QLabel(QStringLiteral("Icone"), this), "lblTodoIcon");
    jvImageComboBox2 = named(new QComboBox(this), "jvImageComboBox2");
    const char *const icons[] = {"Money", "Pin", "Nota"};
    for (int i = 0; i < 3; ++i)
        jvImageComboBox2->addItem(todoIcon(i), QString::fromLatin1(icons[i]), i);
    lblTodoStatus = named(new QLabel(QStringLiteral("Status"), this), "lblTodoStatus");
    cxComboBoxTodoStatus = named(new QComboBox(this), "cxComboBoxTodoStatus");
    fill(cxComboBoxTodoStatus, kStatuses);
    lblTodoAdded = named(new QLabel(QStringLiteral("Ainda não inserido"), this), "lblTodoAdded");
    cxbtnTodoADD = named(new QPushButton(QStringLiteral("Adicionar"), this), "cxbtnTodoADD");

    lblTodoTitle->setBuddy(cxtextedtTodoTitle);
    lblTodoProject->setBuddy(cxtextedtTodoProject);
    lblTodoUser->setBuddy(cxtextedtTodoUser);
    lblTodoNotes->setBuddy(cxmemoTodoNotas);
    lblTodoPriority->setBuddy(cxComboBoxTodoPriority);
    lblTodoIcon->setBuddy(jvImageComboBox2);
    lblTodoStatus->setBuddy(cxComboBoxTodoStatus);

    // Six columns: the text fields span columns 1 to 5, and row 4 holds three pairs of label and
    // chooser. Only row 3, the note, takes spare height, and the three chooser columns share spare
    // width equally.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblTodoTitle, 0, 0);
    grid->addWidget(cxtextedtTodoTitle, 0, 1, 1, 5);
    grid->addWidget(lblTodoProject, 1, 0);
    grid->addWidget(cxtextedtTodoProject, 1, 1, 1, 5);
    grid->addWidget(lblTodoUser, 2, 0);
    grid->addWidget(cxtextedtTodoUser, 2, 1, 1, 5);
    grid->addWidget(lblTodoNotes, 3, 0, Qt::AlignTop);
    grid->addWidget(cxmemoTodoNotas, 3, 1, 1, 5);
    grid->addWidget(lblTodoPriority, 4, 0);
    grid->addWidget(cxComboBoxTodoPriority, 4, 1);
    grid->addWidget(lblTodoIcon, 4, 2);
    grid->addWidget(jvImageComboBox2, 4, 3);
    grid->addWidget(lblTodoStatus, 4, 4);
    grid->addWidget(cxComboBoxTodoStatus, 4, 5);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblTodoAdded, 1);
    buttons->addWidget(cxbtnTodoADD);
    grid->addLayout(buttons, 5, 0, 1, 6);

    // Comes last because setCurrentIndex() needs the choosers filled.
    chooseDefaults();
}

std::optional<std::uint8_t> TodoCreatePage::chosenPriority() const { return chosen(cxComboBoxTodoPriority); }

std::optional<std::uint8_t> TodoCreatePage::chosenStatus() const { return chosen(cxComboBoxTodoStatus); }

void TodoCreatePage::chooseDefaults()
{
    // These are positions in the lists, not stored bytes; reordering kPriorities, kStatuses or the
    // icons changes the defaults.
    cxComboBoxTodoStatus->setCurrentIndex(0);
    cxComboBoxTodoPriority->setCurrentIndex(2);
    jvImageComboBox2->setCurrentIndex(2);
}

} // namespace quillet::notes
