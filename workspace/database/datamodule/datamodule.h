#pragma once
// The data module: every database component of the program under its fixed
// name. The main window configures them when it connects; the other windows
// use them as they are. The AfterConnect and OnConnectionLost events of both
// database connections come out as the module's own signals.

#include "connection.h"
#include "query.h"
#include "querymodel.h"
#include "scriptrunner.h"
#include "security.h"

#include <QObject>

namespace quillet::db {

class TDMPrinc : public QObject {
    Q_OBJECT
public:
    explicit TDMPrinc(QObject *parent = nullptr);
    ~TDMPrinc() override;

    DatabaseConnection *const UIBDB1;     // TCP access (host/port:path)
    DatabaseConnection *const UIBDBLocal; // local access (plain path, embedded engine)
    DatabaseTransaction *const UIBTransaction1;
    ScriptRunner *const UIBScript1;
    SecurityService *const UIBSecurity1;
    QueryConnection *const SqlConConsulta;
    SqlQuery *const sqlqryConsulta;
    // Not a child of the module: it stays on the thread that made the module.
    QueryResultModel *const dsConsulta;

    // Binds the transaction (and through it the script runner) to the
    // connection in use; an active transaction on the other one is rolled back.
    void bindTo(DatabaseConnection *connection);

signals:
    void AfterConnect(quillet::db::DatabaseConnection *connection);
    void OnConnectionLost(quillet::db::DatabaseConnection *connection);
};

} // namespace quillet::db
