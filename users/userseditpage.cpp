/*
 * Builds the page with the edits of one user on the left and the list of user names on the right.
 * The constructor creates the widgets, names them and lays them out, but connects no signals and
 * loads no data. The edits and the save button start disabled, so the owner of the page has to
 * enable them and react to the buttons.
 */
#include "userseditpage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace quillet::users {

UsersEditPage::UsersEditPage(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout;
    int row = 0;
    // Creates one label and edit pair on the next grid row. The pointers are taken by reference so
    // that the call fills the page's own members, and row counts up with each call.
    const auto field = [&](QLabel *&label, const char *labelName, const QString &caption, QLineEdit *&edit,
                           const char *editName, const QString &text) {
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(text, this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setEnabled(false);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    };
    // The two ID edits start with "0" instead of being empty.
    const QString zero = QStringLiteral("0");
    field(lblNomeUsr, "lblNomeUsr", QStringLiteral("Nome do usuário"), cxtextedtUsrName, "cxtextedtUsrName", {});
    field(lblFirstName, "lblFirstName", QStringLiteral("Primeiro nome"), cxtextedtUsrFirstName,
          "cxtextedtUsrFirstName", {});
    field(lblMiddleName, "lblMiddleName", QStringLiteral("Nome do meio"), cxtextedtUsrMiddleName,
          "cxtextedtUsrMiddleName", {});
    field(lblLastName, "lblLastName", QStringLiteral("Sobrenome"), cxtextedtUsrSobrenome, "cxtextedtUsrSobrenome", {});
    field(lblUsrID, "lblUsrID", QStringLiteral("Usuário ID"), cxtextedtUsrID, "cxtextedtUsrID", zero);
    field(lblUsrGroup, "lblUsrGroup", QStringLiteral("Usuário Grupo"), cxtextedtUsrGroup, "cxtextedtUsrGroup", zero);
    field(lblPassword, "lblPassword", QStringLiteral("Senha"), cxtextedtUsrSenha, "cxtextedtUsrSenha", {});
    field(lblPasswordConfirm, "lblPasswordConfirm", QStringLiteral("Confirmação de senha"), cxtextedtUsrConfirm,
          "cxtextedtUsrConfirm", {});
    cxtextedtUsrSenha->setEchoMode(QLineEdit::Password);
    cxtextedtUsrConfirm->setEchoMode(QLineEdit::Password);
    // After eight fields row is 8, an empty row that takes the spare height; it keeps the fields
    // together at the top and pushes the buttons, on row 9 across both columns, to the bottom.
    grid->setRowStretch(row, 1);

    cxbtnUsrNew = new QPushButton(QStringLiteral("Novo"), this);
    cxbtnUsrNew->setObjectName(QStringLiteral("cxbtnUsrNew"));
    cxbtnUsrSave = new QPushButton(QStringLiteral("Salvar"), this);
    cxbtnUsrSave->setObjectName(QStringLiteral("cxbtnUsrSave"));
    cxbtnUsrSave->setEnabled(false);
    cxbtnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    // Inside a dialog, auto-default buttons could be clicked by Enter pressed in an edit; this
    // turns that off.
    for (QPushButton *b : {cxbtnUsrNew, cxbtnUsrSave, cxbtnCancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxbtnUsrNew);
    buttons->addWidget(cxbtnUsrSave);
    buttons->addWidget(cxbtnCancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, row + 1, 0, 1, 2);

    cxListBoxUsrList = new QListWidget(this);
    cxListBoxUsrList->setObjectName(QStringLiteral("cxListBoxUsrList"));
    cxListBoxUsrList->setAccessibleName(QStringLiteral("Usuários"));

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 3);
    layout->addWidget(cxListBoxUsrList, 2);
}

QList<QLineEdit *> UsersEditPage::edits() const
{
    // Same order as the field() calls in the constructor; a new edit has to be added in both
    // places.
    return {cxtextedtUsrName, cxtextedtUsrFirstName, cxtextedtUsrMiddleName, cxtextedtUsrSobrenome,
            cxtextedtUsrID,   cxtextedtUsrGroup,     cxtextedtUsrSenha,      cxtextedtUsrConfirm};
}

} // namespace quillet::users
