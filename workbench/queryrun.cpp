#include "queryrun.h"

#include "dialogs.h"
#include "exceptions.h"
#include "querycsv.h"
#include "querymodel.h"
#include "statement.h"

#include <QBrush>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QColor>

#include <cstdio>

namespace quillet::workbench {

QStringList QueryUnavailableLines()
{
    return {QStringLiteral("Erro: Consulta não disponível"),
            QStringLiteral("Erro: Conexão de consulta não estabelecida.")};
}

QueryRunResult RunQueryOnce(db::SqlQuery &query, const QStringList &lines)
{
    query.setSQL(lines);
    QueryRunResult result;
    static_cast<db::QueryOutcome &>(result) = query.Run();
    if (result.resultSet)
        result.fieldNames = query.FieldNames();
    return result;
}

QString QueryExecutedStatus(const QueryRunResult &result)
{
    if (!result.rowCount)
        return QStringLiteral("Executado.");
    return QStringLiteral("Executado. %1 linha(s) afetada(s).").arg(ui::displayLocale().toString(result.rowsAffected));
}

qint64 ExportQueryCsv(db::QueryConnection &connection, const QString &sql, const QString &fileName)
{
    const QString partial = fileName + QStringLiteral(".part");
    std::FILE *out = std::fopen(QFile::encodeName(partial).constData(), "wb");
    if (!out)
        throw EInOutError(QStringLiteral("Não consegui criar o arquivo ") + fileName);
    qint64 rows = 0;
    try {
        db::SqlStatement statement(connection.database(), connection.transaction());
        statement.prepare(sql);
        statement.execute();
        db::CsvWriter writer(out);
        rows = writer.writeResult(statement);
        writer.flush();
    } catch (...) {
        std::fclose(out);
        QFile::remove(partial);
        throw;
    }
    const bool closed = std::fclose(out) == 0;
    // The old file is replaced only by a complete one.
    QFile::remove(fileName);
    if (!closed || !QFile::rename(partial, fileName)) {
        QFile::remove(partial);
        throw EInOutError(QStringLiteral("Não consegui gravar o arquivo ") + fileName);
    }
    return rows;
}

void SetUpResultGrid(QTableView &grid)
{
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keyboard moves through the cells (arrows, Page Up/Down, Ctrl+Home/End)
    // and selects ranges of them to copy.
    grid.setFocusPolicy(Qt::StrongFocus);
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.setWordWrap(false);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
}

QVariant QueryGridModel::shownText(const QModelIndex &index, const QVariant &value) const
{
    static const QLocale locale = ui::displayLocale();
    // Seconds' fractions only where there are any.
    const auto timeText = [](const QTime &t) {
        QString text = locale.toString(t, QStringLiteral("HH:mm:ss"));
        if (t.msec() != 0)
            text += locale.decimalPoint() + locale.toString(t, QStringLiteral("zzz"));
        return text;
    };
    switch (value.typeId()) {
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        return locale.toString(t.date(), QLocale::ShortFormat) + u' ' + timeText(t.time());
    }
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::Float:
    case QMetaType::Double:
        break;
    case QMetaType::QString:
        if (QIdentityProxyModel::data(index, db::QueryResultModel::ExactDecimalRole).toBool())
            break;
        return QIdentityProxyModel::data(index, Qt::DisplayRole);
    default:
        return QIdentityProxyModel::data(index, Qt::DisplayRole);
    }
    // The decimal point only: the digits stay those that read back exactly.
    return QIdentityProxyModel::data(index, Qt::DisplayRole).toString().replace(u'.', locale.decimalPoint());
}

QVariant QueryGridModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::ForegroundRole) {
        const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
        if (index.isValid() && !value.isValid()) {
            // A row that could not be read back has no value: an empty cell.
            if (QIdentityProxyModel::data(index, db::QueryResultModel::UnreadRole).toBool())
                return QVariant();
            if (role == Qt::DisplayRole)
                return nullText();
            return QBrush(QColor(0x80, 0x80, 0x80));
        }
        if (role == Qt::DisplayRole)
            return shownText(index, value);
    }
    return QIdentityProxyModel::data(index, role);
}

Qt::ItemFlags QueryGridModel::flags(const QModelIndex &index) const
{
    // Read-only and not focusable: cells can be selected, never edited.
    return QIdentityProxyModel::flags(index) & ~(Qt::ItemIsEditable);
}

} // namespace quillet::workbench
