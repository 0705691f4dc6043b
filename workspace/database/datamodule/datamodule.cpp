/*
 * Builds the fixed set of database components, wires them together and takes them down in
 * dependency order. The constructor gives both connections the same client settings, forwards
 * their events with the connection as argument, and then links script runner to transaction to
 * connection, and grid model to query to query connection. UIBDB1 is the connection bound at the
 * start; bindTo moves the transaction to another one later.
 */
#include "datamodule.h"

namespace quillet::db {

namespace {

// Returns the object it names, so creation and naming fit into one member initialiser.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

void setupDatabase(DatabaseConnection *db)
{
    db->setLibraryName(QStringLiteral("FBCLIENT.DLL"));
    db->setSQLDialect(3);
    db->setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=WIN1252")});
}

} // namespace

TDMPrinc::TDMPrinc(QObject *parent)
    : QObject(parent),
      UIBDB1(named(new DatabaseConnection(this), "UIBDB1")),
      UIBDBLocal(named(new DatabaseConnection(this), "UIBDBLocal")),
      UIBTransaction1(named(new DatabaseTransaction(this), "UIBTransaction1")),
      UIBScript1(named(new ScriptRunner(this), "UIBScript1")),
      UIBSecurity1(named(new SecurityService(this), "UIBSecurity1")),
      SqlConConsulta(named(new QueryConnection(this), "SqlConConsulta")),
      sqlqryConsulta(named(new SqlQuery(this), "sqlqryConsulta")),
      // No parent: the grid's model stays on the window thread when the
      // module moves to a database worker.
      dsConsulta(named(new QueryResultModel(nullptr), "dsConsulta"))
{
    setObjectName(QStringLiteral("DMPrinc"));
    setupDatabase(UIBDB1);
    setupDatabase(UIBDBLocal);
    for (DatabaseConnection *db : {UIBDB1, UIBDBLocal}) {
        connect(db, &DatabaseConnection::AfterConnect, this, [this, db] { emit AfterConnect(db); });
        connect(db, &DatabaseConnection::OnConnectionLost, this,
                [this, db] { emit OnConnectionLost(db); });
    }
    bindTo(UIBDB1);
    UIBScript1->setTransaction(UIBTransaction1);
    sqlqryConsulta->setSQLConnection(SqlConConsulta);
    dsConsulta->setDataSet(sqlqryConsulta);
    dsConsulta->setEnabled(false);
}

// Deleting a child takes it off the module's child list, so QObject's destructor does not delete
// it again. dsConsulta has no parent and depends on its delete here.
TDMPrinc::~TDMPrinc()
{
    // Readers before what they read from, connections last.
    delete dsConsulta;
    delete sqlqryConsulta;
    delete SqlConConsulta;
    delete UIBScript1;
    delete UIBSecurity1;
    delete UIBTransaction1;
    delete UIBDB1;
    delete UIBDBLocal;
}

void TDMPrinc::bindTo(DatabaseConnection *connection)
{
    UIBTransaction1->setDataBase(connection);
}

} // namespace quillet::db
