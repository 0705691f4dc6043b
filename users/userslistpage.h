#pragma once
// Tab "Lista de usuários" of the users window: every user with its
// attributes in a grid.

#include <QWidget>

class QTableWidget;

namespace quillet::db {
struct UserInfoRecord;
}

namespace quillet::users {

class UsersListPage : public QWidget {
    Q_OBJECT
public:
    explicit UsersListPage(QWidget *parent = nullptr);

    // One row per user, in the given order.
    void fill(const QList<db::UserInfoRecord> &users);

    QTableWidget *stGridUsrList = nullptr;
};

} // namespace quillet::users
