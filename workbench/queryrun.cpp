#include "queryrun.h"

#include "dialogs.h"
#include "exceptions.h"
#include "querycsv.h"
#include "querymodel.h"
#include "statement.h"
#include "meta.h"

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
    // Taking the counters costs a round trip before and after: always on.
    query.setCollectStatistics(true);
    QueryRunResult result;
    static_cast<db::QueryOutcome &>(result) = query.Run();
    if (result.resultSet)
        result.fieldNames = query.FieldNames();
    result.statistics = query.statistics();
    return result;
}

db::StatementPlan PlanQuery(db::QueryConnection &connection, const QString &sql, bool countRows)
{
    db::DatabaseTransaction &tr = connection.transaction();
    const bool inUse = tr.InTransaction();
    const auto end = [&] {
        if (!inUse && tr.InTransaction())
            tr.RollBack(); // nothing ran in it
    };
    try {
        db::StatementPlan plan = db::planStatement(connection.database(), tr, sql, countRows, connection.settings().dialect);
        end();
        return plan;
    } catch (...) {
        try {
            end();
        } catch (const db::EDatabaseError &) {
        }
        throw;
    }
}

QStringList StatisticsHeaders()
{
    return {QStringLiteral("Tabela"),     QStringLiteral("Leituras indexadas"), QStringLiteral("Leituras não indexadas"),
            QStringLiteral("Inserções"),  QStringLiteral("Atualizações"),       QStringLiteral("Exclusões"),
            QStringLiteral("Backouts"),   QStringLiteral("Purges"),             QStringLiteral("Expunges")};
}

QString StatisticsSummary(const db::RunStatistics &s)
{
    const QLocale locale = ui::displayLocale();
    const auto ms = [&locale](qint64 us) { return locale.toString(double(us) / 1000.0, 'f', 1) + QStringLiteral(" ms"); };
    QStringList lines;
    lines << QStringLiteral("Tempo: %1 até a primeira linha, %2 até o fim")
                 .arg(s.firstRowUs < 0 ? QStringLiteral("–") : ms(s.firstRowUs), ms(s.elapsedUs));
    lines << QStringLiteral("Linhas lidas: %1").arg(locale.toString(s.rowsFetched));
    lines << QStringLiteral("Páginas: %1 lidas, %2 gravadas, %3 buscas, %4 marcadas")
                 .arg(locale.toString(s.reads), locale.toString(s.writes), locale.toString(s.fetches),
                      locale.toString(s.marks));
    lines << QStringLiteral("Memória: %1 atual, %2 no pico")
                 .arg(locale.formattedDataSize(s.currentMemory), locale.formattedDataSize(s.maxMemory));
    return lines.join(u'\n');
}

QString QueryExecutedStatus(const QueryRunResult &result)
{
    if (!result.rowCount)
        return QStringLiteral("Executado.");
    return QStringLiteral("Executado. %1 linha(s) afetada(s).").arg(ui::displayLocale().toString(result.rowsAffected));
}

qint64 ExportQuery(db::QueryConnection &connection, const QString &sql, const QString &fileName,
                   db::ExportFormat format, const QString &table)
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
        const auto writer = db::makeResultWriter(format, out, statement, table);
        rows = writer->writeResult(statement);
        writer->flush();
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

QString DefaultExportTable(db::QueryConnection &connection, const QString &sql)
{
    db::DatabaseTransaction &tr = connection.transaction();
    const bool inUse = tr.InTransaction();
    QString table;
    try {
        db::SqlStatement statement(connection.database(), tr);
        statement.prepare(sql);
        table = db::quoteIdentifier(db::defaultInsertTable(statement));
    } catch (const db::EDatabaseError &) {
        // none or several: the user names it
    }
    if (!inUse && tr.InTransaction())
        tr.RollBack(); // nothing ran in it
    return table;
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
