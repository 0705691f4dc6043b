/*
 * Shows the users in a read-only grid where whole rows are selected, one at a time. The
 * constructor sets up an empty grid, and each call of fill replaces its contents.
 */
#include "userslistpage.h"

#include "security.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillet::users {

UsersListPage::UsersListPage(QWidget *parent) : QWidget(parent)
{
    // Six columns: the header labels, the cells array and the inner loop in fill must all keep
    // this count and order.
    stGridUsrList = new QTableWidget(0, 6, this);
    stGridUsrList->setObjectName(QStringLiteral("stGridUsrList"));
    stGridUsrList->setAccessibleName(QStringLiteral("Lista de usuários"));
    stGridUsrList->setHorizontalHeaderLabels({QStringLiteral("Nome Usr"), QStringLiteral("Nome"),
                                              QStringLiteral("Nome do meio"), QStringLiteral("Sobrenome"),
                                              QStringLiteral("User ID"), QStringLiteral("Group ID")});
    stGridUsrList->verticalHeader()->hide();
    stGridUsrList->horizontalHeader()->setDefaultSectionSize(90);
    stGridUsrList->verticalHeader()->setDefaultSectionSize(20);
    stGridUsrList->setSelectionBehavior(QAbstractItemView::SelectRows);
    stGridUsrList->setSelectionMode(QAbstractItemView::SingleSelection);
    stGridUsrList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stGridUsrList);
}

void UsersListPage::fill(const QList<db::UserInfoRecord> &users)
{
    // The rows must exist before setItem can place anything in them. A shorter list drops the
    // surplus rows, and setItem deletes the item it replaces, so fill can be called repeatedly.
    // Sorting stays off; if it were on, rows could move while they are being filled.
    stGridUsrList->setRowCount(int(users.size()));
    for (int i = 0; i < users.size(); ++i) {
        const db::UserInfoRecord &u = users.at(i);
        const QString cells[] = {u.UserName, u.FirstName, u.MiddleName, u.LastName, QString::number(u.UserID),
                                 QString::number(u.GroupID)};
        for (int c = 0; c < 6; ++c)
            stGridUsrList->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

} // namespace quillet::users
