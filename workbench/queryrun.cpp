#include "queryrun.h"

#include "query.h"
#include "statement.h"

namespace quillet::workbench {

QStringList QueryUnavailableLines()
{
    return {QStringLiteral("Erro: Consulta não disponível"),
            QStringLiteral("Erro: Conexão de consulta não estabelecida.")};
}

QueryRunResult RunQueryOnce(db::SqlQuery &query, const QStringList &lines)
{
    query.Close();
    query.setSQL(lines);
    db::QueryConnection *connection = query.SQLConnection();
    db::StatementType type;
    bool columns;
    {
        // Prepared only, to learn whether the text gives rows: nothing runs twice.
        db::SqlStatement probe(connection->database(), connection->transaction());
        try {
            probe.prepare(query.text());
        } catch (const db::EDatabaseError &) {
            try {
                connection->rollback();
            } catch (const db::EDatabaseError &) {
            }
            throw;
        }
        type = probe.type();
        columns = probe.columnCount() > 0;
    }
    QueryRunResult result;
    if (columns && (type == db::StatementType::Select || type == db::StatementType::SelectForUpdate ||
                    type == db::StatementType::ExecProcedure)) {
        query.Open();
        result.resultSet = true;
        result.fieldNames = query.FieldNames();
        return result;
    }
    result.rowsAffected = query.ExecSQL();
    result.rowCount = type == db::StatementType::Insert || type == db::StatementType::Update ||
                      type == db::StatementType::Delete;
    return result;
}

QString QueryExecutedStatus(const QueryRunResult &result)
{
    if (!result.rowCount)
        return QStringLiteral("Executado.");
    return QStringLiteral("Executado. %1 linha(s) afetada(s).").arg(result.rowsAffected);
}

} // namespace quillet::workbench
