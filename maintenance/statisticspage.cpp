/*
 * Shows a database's statistics as two grids, one above the other, which the user can sort by
 * column. startAction hands the request to the runner, and showOutcome turns an outcome into rows
 * and a one-line summary. Both grids come from the same helper with sorting turned on, so
 * showOutcome has to switch it off while it fills them.
 */
#include "statisticspage.h"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillet::maintenance {

namespace {

// A cell that sorts by its number, not its text.
QTableWidgetItem *number(double value, int decimals = 0)
{
    auto *item = new QTableWidgetItem;
    // The cell gets a numeric value, since text would put 10 before 9. With decimals the value is
    // rounded through text: 48.678 with 2 decimals becomes 48.68. Without them the cast drops the
    // fraction, so 71.9 shows as 71.
    item->setData(Qt::DisplayRole, decimals ? QVariant(QString::number(value, 'f', decimals).toDouble())
                                            : QVariant(qint64(value)));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The first textColumns columns hold names.
QTableWidget *grid(QWidget *parent, const char *name, const QStringList &headers, int textColumns,
                   const QString &accessible)
{
    auto *g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setAccessibleName(accessible);
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSortingEnabled(true);
    // The names take the width the numbers leave, so the columns fill the
    // window at any size.
    QHeaderView *header = g->horizontalHeader();
    // The mode for the whole header comes first: set after the loop, it would overwrite the
    // stretched name columns.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int c = 0; c < textColumns; ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    return g;
}

} // namespace

StatisticsPage::StatisticsPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database,
                               QWidget *parent)
    : MaintenancePage(runner, database, parent)
{
    grdTables = grid(this, "grdTables",
                     {QStringLiteral("Tabela"), QStringLiteral("Registros"), QStringLiteral("Tamanho médio"),
                      QStringLiteral("Versões"), QStringLiteral("Páginas de dados"), QStringLiteral("Ocupação %")},
                     1, QStringLiteral("Tabelas"));
    grdIndices = grid(this, "grdIndices",
                      {QStringLiteral("Índice"), QStringLiteral("Tabela"), QStringLiteral("Profundidade"),
                       QStringLiteral("Nós"), QStringLiteral("Tamanho médio dos dados"),
                       QStringLiteral("Chaves distintas"), QStringLiteral("Seletividade")},
                      2, QStringLiteral("Índices"));
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grdTables);
    split->addWidget(grdIndices);
    optionsLayout()->addWidget(split, 2);
}

bool StatisticsPage::startAction()
{
    runner()->statistics(database());
    return true;
}

QString StatisticsPage::showOutcome(const db::MaintenanceOutcome &outcome)
{
    const db::DatabaseStatistics &s = outcome.statistics;
    // With sorting on, setting a cell in the sorted column can move its row at once, and the cells
    // that follow would land in another table's row.
    grdTables->setSortingEnabled(false);
    grdTables->setRowCount(int(s.tables.size()));
    for (int row = 0; row < s.tables.size(); ++row) {
        const db::TableStorageStatistics &t = s.tables.at(row);
        grdTables->setItem(row, 0, new QTableWidgetItem(t.name));
        // Counts pass through double on the way to the cell, which is exact up to 2^53.
        grdTables->setItem(row, 1, number(double(t.records)));
        grdTables->setItem(row, 2, number(t.averageRecordLength, 2));
        grdTables->setItem(row, 3, number(double(t.versions)));
        grdTables->setItem(row, 4, number(double(t.dataPages)));
        grdTables->setItem(row, 5, number(t.averageFill));
    }
    // Turning sorting back on also sorts the new rows at once, by the column and direction the
    // header holds.
    grdTables->setSortingEnabled(true);
    grdIndices->setSortingEnabled(false);
    grdIndices->setRowCount(int(s.indices.size()));
    for (int row = 0; row < s.indices.size(); ++row) {
        const db::IndexStatistics &i = s.indices.at(row);
        grdIndices->setItem(row, 0, new QTableWidgetItem(i.name));
        grdIndices->setItem(row, 1, new QTableWidgetItem(i.table));
        grdIndices->setItem(row, 2, number(i.depth));
        grdIndices->setItem(row, 3, number(double(i.nodes)));
        grdIndices->setItem(row, 4, number(i.averageDataLength, 2));
        grdIndices->setItem(row, 5, number(double(i.distinctKeys())));
        // Six decimals keep small values apart: with two, 0.0004 and 0.0012 would both show as 0.
        grdIndices->setItem(row, 6, number(i.selectivity(), 6));
    }
    grdIndices->setSortingEnabled(true);
    return QStringLiteral("%1 tabela(s), %2 índice(s).").arg(s.tables.size()).arg(s.indices.size());
}

} // namespace quillet::maintenance
