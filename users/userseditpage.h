#pragma once
// Tab "Criar usuário" of the users window: the edits of one user and the
// list of user names.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillet::users {

class UsersEditPage : public QWidget {
    Q_OBJECT
public:
    explicit UsersEditPage(QWidget *parent = nullptr);

    QLabel *lblNomeUsr = nullptr;
    QLineEdit *cxtextedtUsrName = nullptr;
    QLabel *lblFirstName = nullptr;
    QLineEdit *cxtextedtUsrFirstName = nullptr;
    QLabel *lblMiddleName = nullptr;
    QLineEdit *cxtextedtUsrMiddleName = nullptr;
    QLabel *lblLastName = nullptr;
    QLineEdit *cxtextedtUsrSobrenome = nullptr;
    QLabel *lblUsrID = nullptr;
    QLineEdit *cxtextedtUsrID = nullptr;
    QLabel *lblUsrGroup = nullptr;
    QLineEdit *cxtextedtUsrGroup = nullptr;
    QLabel *lblPassword = nullptr;
    QLineEdit *cxtextedtUsrSenha = nullptr;
    QLabel *lblPasswordConfirm = nullptr;
    QLineEdit *cxtextedtUsrConfirm = nullptr;
    QPushButton *cxbtnUsrNew = nullptr;
    QPushButton *cxbtnUsrSave = nullptr;
    QPushButton *cxbtnCancel = nullptr;
    QListWidget *cxListBoxUsrList = nullptr;

    // The eight edits, in the order of the page.
    QList<QLineEdit *> edits() const;
};

} // namespace quillet::users
