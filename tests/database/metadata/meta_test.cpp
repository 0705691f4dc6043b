// The metadata reader on the embedded engine: the whole-database DDL of a
// fixture schema, run into an empty database of the same or another default
// character set, must give the same schema (isql-fb -x of both compared, and
// the catalogues found equal); the tree text of a known schema; field
// lookups and the field flags the workbench relies on.

#include "dbtest.h"
#include "meta.h"
#include "metacatalog.h"
#include "schemacompare.h"
#include "scriptrunner.h"
#include "testenv.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace quillet;
using namespace quillet::db;

namespace {

// META_FIXTURES is joined to "/" while compiling, so the build has to define it as a string
// literal naming a folder.
QString fixture(const QString &name) { return QStringLiteral(META_FIXTURES "/") + name; }

QString readText(const QString &file) { return QString::fromUtf8(test::readBytes(file)); }

// Runs isql-fb on an embedded database; the output, or a failure message in *error.
QString isql(const QStringList &args, const QByteArray &input, QString *error)
{
    QProcess p;
    // The character set UTF8 here goes with toUtf8() on the input the callers build and fromUtf8()
    // on the output below; changing one alone would garble accented names.
    p.start(QStringLiteral("isql-fb"), QStringList{QStringLiteral("-q"), QStringLiteral("-ch"),
                                                   QStringLiteral("UTF8")} + args);
    if (!p.waitForStarted()) {
        *error = QStringLiteral("isql-fb did not start");
        return {};
    }
    p.write(input);
    // The end of input is what makes isql-fb finish when it reads its statements from the pipe;
    // with the channel left open it would wait for more until the time limit.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Text on the error stream counts as a failure even with exit code 0, so a statement error
    // that isql-fb only prints is not missed.
    if (p.exitCode() != 0 || !err.trimmed().isEmpty())
        *error = QStringLiteral("isql-fb %1 failed: %2").arg(args.join(u' '), err);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The schema as isql-fb extracts it, without the line naming the file.
QString extract(const QString &file, QString *error)
{
    QStringList lines = isql({QStringLiteral("-x"), file}, {}, error).split(u'\n');
    // Source and target are different files, so this line would differ between them even when the
    // schemas are equal.
    lines.removeIf([](const QString &l) { return l.contains(QLatin1String("CREATE DATABASE")); });
    return lines.join(u'\n');
}

void connectTo(DatabaseConnection &c, const QString &file)
{
    test::configure(c, file);
    // Has to follow configure(), which sets lc_ctype=WIN1252: the fixtures are also built in UTF8
    // and hold names and texts that need the wider connection character set.
    c.setParams({QStringLiteral("sql_dialect=3"), QStringLiteral("lc_ctype=UTF8")});
}

// Fills meta through an attachment that lives only for this call. The tests go on using meta after
// the connection is gone, so it must hold everything it needs by the time LoadFromDatabase
// returns.
void load(const QString &file, TMetaDatabase &meta)
{
    DatabaseConnection c;
    connectTo(c, file);
    c.setConnected(true);
    DatabaseTransaction tr;
    tr.setDataBase(&c);
    meta.LoadFromDatabase(tr);
    tr.Commit();
    c.setConnected(false); // the embedded engine opens a file for one process at a time
}

} // namespace

// Qt Test runs initTestCase() first and then the slots in the order declared, calling each test
// once for every row of the slot with the same name and the ending _data. A skip or failure in
// initTestCase() keeps the other tests from running.
class MetaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void treeText();
    void lookups();
    void fieldFlags_data();
    void fieldFlags();
    void nodeTexts();
    void quoting_data();
    void quoting();

private:
    // An empty database, made with isql-fb.
    QString makeEmpty(const QString &name, const QString &charset);
    // A database built from a fixture script with isql-fb.
    QString makeDatabase(const QString &name, const QString &script, const QString &charset);

    // Gives the paths for the database files the tests create, and for the lock folder if one is
    // needed.
    test::TestEnv m_env;
    QString m_full; // the full fixture, built once
    // Read from m_full once in initTestCase() and shared by the lookup, flag, tree and node tests,
    // which only read it. roundTrip() loads models of its own.
    TMetaDatabase m_fullMeta;
};

// Returns the path, or an empty string after a failure. The reason goes out as a warning because
// QVERIFY and QFAIL contain a plain return and cannot be used in a function that returns a value.
QString MetaTest::makeEmpty(const QString &name, const QString &charset)
{
    const QString file = m_env.file(name);
    QString error;
    // No database is named in the arguments: the statement on standard input creates it. The
    // two-argument arg() fills both places in one pass, so a %1 or %2 inside the path would not be
    // replaced again.
    isql({QStringLiteral("-user"), QStringLiteral("SYSDBA")},
         QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE 8192 DEFAULT CHARACTER SET %2;\n")
             .arg(file, charset)
             .toUtf8(),
         &error);
    // Without forced writes a fixture builds in a fraction of a second
    // instead of seconds of disk flushes.
    if (error.isEmpty() && QProcess::execute(QStringLiteral("gfix"),
                                             {QStringLiteral("-write"), QStringLiteral("async"), file}) != 0)
        error = QStringLiteral("gfix failed");
    // Reached with an error from either tool; gfix is not tried when the database could not be
    // created.
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return file;
}

// The script runs in a database that exists already, so charset, not the script, decides the
// default character set. An empty result means that one of the two steps failed and was reported.
QString MetaTest::makeDatabase(const QString &name, const QString &script, const QString &charset)
{
    const QString file = makeEmpty(name, charset);
    if (file.isEmpty())
        return {};
    QString error;
    // Without -bail isql-fb would go on after a failing statement and leave a partly built schema
    // behind.
    isql({QStringLiteral("-bail"), QStringLiteral("-i"), fixture(script), file}, {}, &error);
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return file;
}

void MetaTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gfix")).isEmpty())
        QSKIP("isql-fb and gfix are not installed");
    // Set before the first database is opened, so that the engine in this process and the isql-fb
    // and gfix processes, which inherit the environment, use the same lock folder. A folder the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        QDir(m_env.path()).mkpath(QStringLiteral("lock"));
        qputenv("FIREBIRD_LOCK", m_env.file(QStringLiteral("lock")).toUtf8());
    }
    m_full = makeDatabase(QStringLiteral("full.fdb"), QStringLiteral("full.sql"), QStringLiteral("WIN1252"));
    QVERIFY(!m_full.isEmpty());
    load(m_full, m_fullMeta);
}

void MetaTest::roundTrip_data()
{
    // The column names must match the QFETCH names in roundTrip(), and the values of each row
    // follow this order.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("targetCharset"); // the default of the database it is run into
    // Rows with equal character sets go through every comparison, isql-fb's extract included; rows
    // with different ones stop after the catalogues and the layer's own DDL have been compared.
    QTest::newRow("every kind, WIN1252") << QStringLiteral("full.sql") << QStringLiteral("WIN1252") << QStringLiteral("WIN1252");
    QTest::newRow("every kind, WIN1252 into UTF8") << QStringLiteral("full.sql") << QStringLiteral("WIN1252") << QStringLiteral("UTF8");
    QTest::newRow("hard cases, UTF8") << QStringLiteral("edge.sql") << QStringLiteral("UTF8") << QStringLiteral("UTF8");
    QTest::newRow("hard cases, UTF8 into NONE") << QStringLiteral("edge.sql") << QStringLiteral("UTF8") << QStringLiteral("NONE");
    QTest::newRow("hard cases, UTF8 into WIN1252") << QStringLiteral("edge.sql") << QStringLiteral("UTF8") << QStringLiteral("WIN1252");
}

void MetaTest::roundTrip()
{
    QFETCH(QString, script);
    QFETCH(QString, charset);
    QFETCH(QString, targetCharset);
    // The target character set is part of the name because one script serves several rows:
    // edge.sql gives edge.sql.UTF8.source.fdb, edge.sql.NONE.source.fdb and
    // edge.sql.WIN1252.source.fdb, and CREATE DATABASE fails on a file that exists.
    const QString source =
        makeDatabase(script + QStringLiteral(".") + targetCharset + QStringLiteral(".source.fdb"), script, charset);
    QVERIFY(!source.isEmpty());
    TMetaDatabase meta;
    load(source, meta);
    const QString ddl = meta.WholeDDL();
    // The statement must stand in the script as a comment, since the script is run into a database
    // made beforehand. It names the source's character set, and the removeAt(1) calls below count
    // on it being the second line.
    QVERIFY2(ddl.contains(QStringLiteral("\n/* CREATE DATABASE 'file' PAGE_SIZE 8192 DEFAULT CHARACTER SET %1; */\n").arg(charset)),
             qPrintable(ddl.left(200)));

    // Runs the script into a fresh database through the layer's script runner.
    const QString target = makeEmpty(script + QStringLiteral(".") + targetCharset + QStringLiteral(".target.fdb"),
                                     targetCharset);
    QVERIFY(!target.isEmpty());
    {
        // The block ends this attachment before the target file is opened again below. Locals go
        // in reverse order, so the runner is destroyed before the transaction it points to, and
        // the transaction before its connection.
        DatabaseConnection c;
        connectTo(c, target);
        c.setConnected(true);
        DatabaseTransaction tr;
        tr.setDataBase(&c);
        ScriptRunner runner;
        runner.setTransaction(&tr);
        runner.setScript(ddl.split(u'\n'));
        try {
            runner.ExecuteScript();
        } catch (const EScriptError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // The catalogue is read through a new attachment, which sees only committed objects.
        tr.Commit();
        c.setConnected(false);
    }

    // The same columns, character sets and collations whatever the default.
    const auto catalogOf = [](const QString &file) {
        catalog::Catalog c;
        DatabaseConnection connection;
        connectTo(connection, file);
        connection.setConnected(true);
        DatabaseTransaction tr;
        tr.setDataBase(&connection);
        catalog::readCatalog(tr, c);
        tr.Commit();
        connection.setConnected(false);
        // The catalogue is returned by value after the connection has closed, so source and target
        // are never open together here.
        return c;
    };
    const catalog::Catalog sourceCatalog = catalogOf(source), targetCatalog = catalogOf(target);
    const compare::SchemaDiff diff = compare::compareCatalogs(sourceCatalog, targetCatalog);
    // Equal catalogues give an empty list and the body never runs; otherwise the first difference
    // ends the test with its kind, name and changes as the message.
    for (const compare::ObjectDiff &d : diff.objects)
        QFAIL(qPrintable(compare::kindName(d.kind) + u' ' + d.displayName() + u' ' + d.changes.join(u',')));
    TMetaDatabase copy;
    load(target, copy);
    if (targetCharset != charset) {
        // isql-fb names only the character sets that are not the default.
        QStringList a = copy.WholeDDL().split(u'\n'), b = ddl.split(u'\n');
        // Line two names the default character set, such as WIN1252 against UTF8, and must differ.
        // Everything else has to match, which works only because the DDL spells out character sets
        // even where they equal the default.
        a.removeAt(1);
        b.removeAt(1);
        QCOMPARE(a, b);
        return;
    }

    QString error;
    const QString before = extract(source, &error);
    // Checked before the next extract, because isql() would leave an old message in place and the
    // failure would be blamed on the wrong file.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString after = extract(target, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The first line that differs, rather than two long texts.
    const QStringList a = after.split(u'\n'), b = before.split(u'\n');
    // The line number is put into both compared strings so that a failure shows where the texts
    // part.
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        QCOMPARE(QStringLiteral("%1: %2").arg(i + 1).arg(a[i]), QStringLiteral("%1: %2").arg(i + 1).arg(b[i]));
    // Catches what the loop cannot: with 10 lines against 12 and the first 10 equal, only the
    // sizes differ.
    QCOMPARE(a.size(), b.size());

    // And the copy reads back as the same script.
    const QStringList copied = copy.WholeDDL().split(u'\n'), original = ddl.split(u'\n');
    for (qsizetype i = 0; i < qMin(copied.size(), original.size()); ++i)
        QCOMPARE(QStringLiteral("%1: %2").arg(i + 1).arg(copied[i]), QStringLiteral("%1: %2").arg(i + 1).arg(original[i]));
    QCOMPARE(copied.size(), original.size());
}

void MetaTest::treeText()
{
    if (m_full.isEmpty())
        QSKIP("no fixture database");
    QStringList lines = m_fullMeta.TreeText().split(u'\n');
    // The root line is the path of the database, which depends on the test folder. It is checked
    // here and then replaced by a fixed word, so full.tree has to begin with DATABASE.
    QCOMPARE(lines.first(), m_full);
    lines.first() = QStringLiteral("DATABASE");
    const QString expected = readText(fixture(QStringLiteral("full.tree")));
    QCOMPARE(lines.join(u'\n'), expected);
}

void MetaTest::lookups()
{
    // Table lookup ignores case and returns null when nothing matches: "customer" finds CUSTOMER,
    // and "Mixed table" finds the table stored as "Mixed Table".
    TMetaTable *table = m_fullMeta.FindTableName(QStringLiteral("customer"));
    QVERIFY(table);
    QCOMPARE(table->Name(), QStringLiteral("CUSTOMER"));
    QVERIFY(m_fullMeta.FindTableName(QStringLiteral("Mixed table")));
    QVERIFY(!m_fullMeta.FindTableName(QStringLiteral("V_CUSTOMER"))); // a view is no table
    QVERIFY(!m_fullMeta.FindTableName(QStringLiteral("NOPE")));

    // Field lookup is exact and throws instead of returning null, so the result can be used
    // without a check.
    QCOMPARE(table->FindFieldName(QStringLiteral("lower Case"))->Name(), QStringLiteral("lower Case"));
    // Two names that exist in another case, ID and "lower Case", and an empty name: all three must
    // end in the same error.
    for (const QString &missing : {QStringLiteral("id"), QStringLiteral("LOWER CASE"), QString()}) {
        try {
            table->FindFieldName(missing);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Field not found."));
        }
    }
}

// The expected image follows from the keys alone in these rows: 16 for a primary key, 17 for a
// foreign key, 13 for both and 2 for neither, whatever the type.
void MetaTest::fieldFlags_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<int>("image");
    using T = MetaFieldType;
    QTest::newRow("domain INTEGER primary key") << "CUSTOMER" << "ID" << int(T::Integer) << true << false << 16;
    QTest::newRow("INTEGER foreign key") << "CUSTOMER" << "PARENT_ID" << int(T::Integer) << false << true << 17;
    QTest::newRow("both keys") << "ORDER_LINE" << "ORDER_NO" << int(T::Integer) << true << true << 13;
    QTest::newRow("SMALLINT key") << "ORDER_LINE" << "LINE_NO" << int(T::SmallInt) << true << false << 16;
    QTest::newRow("BIGINT") << "CUSTOMER" << "BIGONE" << int(T::BigInt) << false << false << 2;
    QTest::newRow("NUMERIC(18,2)") << "CUSTOMER" << "BALANCE" << int(T::Numeric) << false << false << 2;
    // The declared type is expected, not the integer the value is stored in.
    QTest::newRow("DECIMAL(9,4) on a 32-bit integer") << "CUSTOMER" << "RATE" << int(T::Decimal) << false << false << 2;
    QTest::newRow("NUMERIC(9,3)") << "ORDER_LINE" << "PRICE" << int(T::Numeric) << false << false << 2;
    QTest::newRow("INTEGER without key") << "CUSTOMER" << "lower Case" << int(T::Integer) << false << false << 2;
    QTest::newRow("VARCHAR") << "CUSTOMER" << "CITY" << int(T::VarChar) << false << false << 2;
    QTest::newRow("quoted key") << "Mixed Table" << "Key" << int(T::Integer) << true << false << 16;
}

void MetaTest::fieldFlags()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, type);
    QFETCH(bool, primary);
    QFETCH(bool, foreign);
    QFETCH(int, image);
    TMetaTable *t = m_fullMeta.FindTableName(table);
    QVERIFY(t);
    TMetaTableField *f = t->FindFieldName(field);
    QCOMPARE(int(f->FieldType()), type);
    // True for INTEGER alone: the SMALLINT and BIGINT rows expect false, as do the scaled NUMERIC
    // and DECIMAL ones.
    QCOMPARE(f->IsInteger(), type == int(MetaFieldType::Integer));
    QCOMPARE(f->IsPrimaryKey(), primary);
    QCOMPARE(f->IsForeignKey(), foreign);
    QCOMPARE(f->ImageIndex(), image);
}

void MetaTest::nodeTexts()
{
    // Searches one kind's group by exact name and returns null when there is no match. The nodes
    // stay owned by m_fullMeta.
    auto find = [&](MetaKind kind, const QString &name) -> const TMetaNode * {
        for (const auto &n : m_fullMeta.GroupOf(kind)->nodes)
            if (n->Name() == name)
                return n.get();
        return nullptr;
    };
    const TMetaNode *quotedException = find(MetaKind::Exception, QStringLiteral("E_QUOTED"));
    QVERIFY(quotedException);
    // Inside the single-quoted message an apostrophe is doubled, while double quotes stay as they
    // are.
    QCOMPARE(quotedException->AsDDL(), QStringLiteral("CREATE EXCEPTION E_QUOTED 'It''s \"quoted\" here';"));
    QCOMPARE(find(MetaKind::Generator, QStringLiteral("SEQ_ORDER"))->AsDDL(),
             QStringLiteral("CREATE GENERATOR SEQ_ORDER START WITH 100 INCREMENT BY 5;"));

    // A procedure node runs as it stands: header rebuilt, body from the source.
    const TMetaNode *proc = find(MetaKind::Procedure, QStringLiteral("GET_CUSTOMER"));
    QVERIFY(proc);
    // The VARCHAR parameters carry their character set although WIN1252 is this database's
    // default; the parameters typed by a column or a domain keep that reference instead of being
    // resolved to a base type.
    QVERIFY(proc->AsDDL().startsWith(QStringLiteral(
        "SET TERM ^ ;\nCREATE PROCEDURE GET_CUSTOMER (P_ID INTEGER,\n    P_DEFAULT VARCHAR(20) CHARACTER SET WIN1252 = 'none')\n"
        "RETURNS (NAME VARCHAR(60) CHARACTER SET WIN1252,\n    CITY TYPE OF COLUMN CUSTOMER.CITY,\n    TOTAL D_MONEY)\nAS\nBEGIN\n")));
    // The terminator is switched to ^ so that the semicolons in the body do not end the statement
    // early; the closing SET TERM must itself end with ^, the terminator still in force.
    QVERIFY(proc->AsDDL().endsWith(QStringLiteral("END^\nSET TERM ; ^")));
    QCOMPARE(proc->Group(0).nodes.size(), size_t(2)); // input parameters
    QCOMPARE(proc->Group(1).nodes.size(), size_t(3)); // output parameters

    // The whole script: the owner's own privileges are not granted again,
    // and no grant appears twice.
    const QStringList lines = m_fullMeta.WholeDDL().split(u'\n');
    QStringList grants;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("GRANT ")))
            grants.append(l);
    // An empty list would let the two checks after it pass without testing anything.
    QVERIFY(!grants.isEmpty());
    // A set drops repeats, so the sizes agree only when each line is unique: five grants with one
    // repeated would give 4 against 5.
    QCOMPARE(QSet<QString>(grants.begin(), grants.end()).size(), grants.size());
    // SYSDBA creates the fixture database and so owns its objects.
    for (const QString &g : grants)
        QVERIFY2(!g.contains(QLatin1String("SYSDBA")), qPrintable(g));

    // Grant nodes and their grantees.
    const TMetaTable *customer = m_fullMeta.FindTableName(QStringLiteral("CUSTOMER"));
    const TMetaGroup *fieldGrants = customer->GroupOf(MetaKind::FieldGrant);
    QCOMPARE(fieldGrants->nodes.size(), size_t(1));
    const TMetaNode *fg = fieldGrants->nodes.front().get();
    // The node's name is the part between GRANT and TO, with the column privileges gathered in one
    // node; the grantee below it supplies the user and so the complete statement.
    QCOMPARE(fg->Name(), QStringLiteral("UPDATE (CITY, NAME), REFERENCES (ID) ON CUSTOMER"));
    QCOMPARE(fg->GroupOf(MetaKind::UserGrantee)->nodes.front()->AsDDL(),
             QStringLiteral("GRANT UPDATE (CITY, NAME), REFERENCES (ID) ON CUSTOMER TO ALICE;"));
    const TMetaNode *editor = find(MetaKind::Role, QStringLiteral("EDITOR"));
    const TMetaNode *admin = editor->GroupOf(MetaKind::RoleGrant)->nodes.front().get();
    QCOMPARE(admin->Name(), QStringLiteral("EDITOR WITH ADMIN OPTION"));
    // The grantee goes before WITH ADMIN OPTION, so this statement is not simply the node's name
    // with a user added at the end.
    QCOMPARE(admin->AsDDL(), QStringLiteral("GRANT EDITOR TO BOB WITH ADMIN OPTION;"));

    // Constraints whose index has another name, and indices of every sort.
    QCOMPARE(customer->GroupOf(MetaKind::Unique)->nodes.front()->AsDDL(),
             QStringLiteral("ALTER TABLE CUSTOMER ADD CONSTRAINT UQ_CUSTOMER_CODE UNIQUE (CODE) "
                            "USING DESC INDEX IX_CUSTOMER_CODE;"));
    // The index is created first and switched off by a second statement directly after it.
    QVERIFY(m_fullMeta.WholeDDL().contains(
        QStringLiteral("CREATE INDEX IX_CUSTOMER_INACTIVE ON CUSTOMER (BORN);\n"
                       "ALTER INDEX IX_CUSTOMER_INACTIVE INACTIVE;")));
    // System objects and the triggers behind checks stay out.
    QCOMPARE(customer->GroupOf(MetaKind::Trigger)->nodes.size(), size_t(3));
    // Firebird names the triggers it makes for check constraints CHECK_ and a number, and begins
    // system and generated names with RDB$. The fixture must not use either text in its own names.
    QVERIFY(!m_fullMeta.WholeDDL().contains(QLatin1String("CHECK_")));
    QVERIFY(!m_fullMeta.WholeDDL().contains(QLatin1String("RDB$")));
}

// A name stays bare only when it starts with a capital letter A to Z, continues with such letters,
// digits, _ or $, and is not a reserved word; each quoted row breaks one of these conditions.
void MetaTest::quoting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "CUSTOMER_2" << "CUSTOMER_2";
    QTest::newRow("dollar") << "A$B" << "A$B";
    QTest::newRow("lower case") << "order" << "\"order\"";
    QTest::newRow("reserved") << "DATE" << "\"DATE\"";
    QTest::newRow("blank") << "with space" << "\"with space\"";
    QTest::newRow("leading digit") << "1ST" << "\"1ST\"";
    // Inner quotes are doubled and the whole is then enclosed: say "hi" becomes "say ""hi""".
    QTest::newRow("inner quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    // Capital letters outside A to Z need quotes too.
    QTest::newRow("accent") << "AÇÃO" << "\"AÇÃO\"";
}

void MetaTest::quoting()
{
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(quoteIdentifier(name), quoted);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(MetaTest)
#include "meta_test.moc"
