// The DDL builder from catalogue records made here: no server involved.

#include "metaddl.h"

#include <QtTest>

using namespace quillet::db;
using namespace quillet::db::catalog;

// Checks the text of generated DDL and GRANT statements against exact strings, using a Catalog
// filled in memory. The data method fills that catalogue first, then builds one DdlBuilder over it
// and calls the builder while the rows are being made, so each row already holds the finished text
// and the test method merely compares two strings. The grants test starts from the same base
// catalogue, adds privilege rows, and checks both results of one addGrants call: the script lines
// and the nodes hung under the table. Records are linked by name, so a column finds its type,
// generator or index only if the names agree.
class MetaDdlTest : public QObject {
    Q_OBJECT
private slots:
    void statements_data();
    void statements();
    void grants();

private:
    // A catalogue with WIN1252 as the default set and two collations of it.
    static Catalog catalogue();
};

namespace {

// Sets just the name, type and length; the other members keep their FieldDef defaults until a case
// overrides them.
FieldDef field(const char *name, int type, int length = 0)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.length = length;
    return f;
}

// The source is the name of a FieldDef in the catalogue. With "D_CODE" the expected column text
// names the domain, while with "RDB$1" it spells out the type.
RelationField column(const char *name, const char *source)
{
    RelationField rf;
    rf.name = QString::fromLatin1(name);
    rf.source = QString::fromLatin1(source);
    return rf;
}

} // namespace

Catalog MetaDdlTest::catalogue()
{
    Catalog c;
    c.defaultCharset = QStringLiteral("WIN1252");
    c.charsetNames = {{53, QStringLiteral("WIN1252")}, {4, QStringLiteral("UTF8")}};
    // UTF8 counts four bytes per character, which is how the 40-byte field RDB$1 below comes to
    // hold 10 characters.
    c.bytesPerChar = {{53, 1}, {4, 4}};
    c.defaultCollation = {{53, QStringLiteral("WIN1252")}, {4, QStringLiteral("UTF8")}};
    // A collation id is unique only within its character set, so the key packs both: the set in
    // the bits above the low 16, the collation below. WIN_PTBR is 53 * 65536 + 6 = 3473414.
    c.collationNames = {{qint64(53) << 16 | 0, QStringLiteral("WIN1252")},
                        {qint64(53) << 16 | 6, QStringLiteral("WIN_PTBR")},
                        {qint64(4) << 16 | 0, QStringLiteral("UTF8")}};
    return c;
}

void MetaDdlTest::statements_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    using namespace fieldtype;
    Catalog c = catalogue();

    FieldDef money = field("D_MONEY", BigInt, 8);
    // The scale is a negative power of ten: -2 with precision 18 must come out as NUMERIC(18, 2).
    money.scale = -2;
    money.precision = 18;
    money.defaultSource = QStringLiteral("DEFAULT 0");
    money.notNull = true;
    money.validationSource = QStringLiteral("CHECK (VALUE >= 0)");
    c.fields.insert(money.name, money);

    FieldDef name = field("D_NAME", VarChar, 40);
    name.charsetId = 53;
    // Collation 6 is not the default of set 53, so the domain text has to end in COLLATE WIN_PTBR.
    name.collationId = 6;
    c.fields.insert(name.name, name);

    FieldDef code = field("D_CODE", VarChar, 10);
    code.charsetId = 53;
    // The domain itself has the default collation; the last column case puts collation 6 on top of
    // it.
    code.collationId = 0;
    c.fields.insert(code.name, code);

    FieldDef utf = field("RDB$1", Char, 40);
    // The length in bytes (40) and in characters (10) differ on purpose: the expected text is
    // CHAR(10), so a builder that printed the byte length would fail.
    utf.charLength = 10;
    utf.charsetId = 4;
    utf.collationId = 0;
    c.fields.insert(utf.name, utf);

    FieldDef computed = field("RDB$2", Integer, 4);
    // The source carries its own parentheses, and the expected text has just that one pair after
    // COMPUTED BY.
    computed.computedSource = QStringLiteral("(ID * 2)");
    c.fields.insert(computed.name, computed);

    FieldDef array = field("RDB$3", Integer, 4);
    array.dimensions = QStringLiteral("[0:2, 3]");
    c.fields.insert(array.name, array);

    FieldDef id = field("RDB$4", Integer, 4);
    c.fields.insert(id.name, id);

    FieldDef note = field("RDB$5", Blob, 8);
    // Sub-type 1 is expected as the word TEXT. The segment length of 80 set below does not appear
    // in the expected column text.
    note.subType = 1;
    note.charsetId = 53;
    note.segmentLength = 80;
    c.fields.insert(note.name, note);

    // The identity column further down refers to this generator by name, and its initial value
    // becomes START WITH 100.
    Generator identity;
    identity.name = QStringLiteral("RDB$IDENTITY_1");
    identity.initial = 100;
    c.identityGenerators.insert(identity.name, identity);

    IndexDef desc;
    desc.name = QStringLiteral("IX_T_NAME");
    desc.relation = QStringLiteral("T");
    desc.descending = true;
    // CREATE INDEX cannot make an index inactive, so this flag has to produce a second statement,
    // ALTER INDEX ... INACTIVE, after the first.
    desc.inactive = true;
    desc.segments = QStringList{QStringLiteral("NAME"), QStringLiteral("ID")};
    c.indices.insert(desc.name, desc);
    // The constraint takes its column list and direction from this index. Its name differs from
    // PK_T, so the expected text needs a USING DESC INDEX clause.
    IndexDef pk;
    pk.name = QStringLiteral("PK_T_IDX");
    pk.relation = QStringLiteral("T");
    pk.descending = true;
    pk.segments = QStringList{QStringLiteral("ID")};
    c.indices.insert(pk.name, pk);
    Constraint primary;
    primary.name = QStringLiteral("PK_T");
    primary.type = QStringLiteral("PRIMARY KEY");
    primary.relation = QStringLiteral("T");
    primary.index = pk.name;
    c.constraints.push_back(primary);
    // Maps the constraint's name to its position in the list. It is 0 because this is the first
    // one pushed; another constraint put before it would shift the number.
    c.constraintIndex.insert(primary.name, 0);

    // QTY * PRICE as the engine derives it (sub-type 0), and the same type declared.
    FieldDef derived;
    derived.name = QStringLiteral("RDB$6");
    derived.type = fieldtype::BigInt;
    derived.scale = -2;
    derived.precision = 18;
    derived.computedSource = QStringLiteral("(QTY * PRICE)");
    c.fields.insert(derived.name, derived);
    // The copy keeps type, scale, precision and expression. Only the sub-type changes, from 0 to
    // 1, and that alone decides whether NUMERIC(18, 2) is written before COMPUTED BY.
    FieldDef declared = derived;
    declared.name = QStringLiteral("RDB$7");
    declared.subType = 1;
    c.fields.insert(declared.name, declared);

    // Made after the last insert, so that every record the cases name is already in the catalogue.
    const DdlBuilder b(c);
    QTest::newRow("domain with default, NOT NULL and check")
        << b.domainDDL(money)
        << "CREATE DOMAIN D_MONEY AS NUMERIC(18, 2) DEFAULT 0 NOT NULL CHECK (VALUE >= 0);";
    QTest::newRow("domain with a collation that is not the default")
        << b.domainDDL(name) << "CREATE DOMAIN D_NAME AS VARCHAR(40) CHARACTER SET WIN1252 COLLATE WIN_PTBR;";
    QTest::newRow("inline type in another character set")
        << b.columnText(column("CODE", "RDB$1")) << "CODE CHAR(10) CHARACTER SET UTF8";
    QTest::newRow("computed field")
        << b.columnText(column("DOUBLED", "RDB$2")) << "DOUBLED INTEGER COMPUTED BY (ID * 2)";
    // The second argument swaps the expression for NULL but keeps the type, so the column can be
    // created before the tables its expression reads.
    QTest::newRow("computed field waiting for the tables it reads")
        << b.columnText(column("DOUBLED", "RDB$2"), true) << "DOUBLED INTEGER COMPUTED BY (NULL)";
    QTest::newRow("computed field of a derived type")
        << b.columnText(column("TOTAL", "RDB$6")) << "TOTAL COMPUTED BY (QTY * PRICE)";
    QTest::newRow("computed field of a declared type")
        << b.columnText(column("TOTAL", "RDB$7")) << "TOTAL NUMERIC(18, 2) COMPUTED BY (QTY * PRICE)";
    QTest::newRow("derived type given a new expression")
        << b.computedColumnDDL(QStringLiteral("T"), QStringLiteral("TOTAL"), derived)
        << "ALTER TABLE T ALTER TOTAL COMPUTED BY (QTY * PRICE);";
    // The package name comes last in the record but first in the dotted path, PK.P_TOUCH.X. The
    // apostrophe in the text is doubled to stay inside the SQL literal.
    QTest::newRow("comment on a packaged procedure's parameter")
        << DdlBuilder::commentDDL({QStringLiteral("PROCEDURE PARAMETER"), QStringLiteral("P_TOUCH"),
                                   QStringLiteral("X"), QStringLiteral("it's x"), QStringLiteral("PK")})
        << "COMMENT ON PROCEDURE PARAMETER PK.P_TOUCH.X IS 'it''s x';";
    QTest::newRow("array bounds")
        << b.columnText(column("GRID", "RDB$3")) << "GRID INTEGER[0:2, 3]";
    // The default is named too: the script may run in a database of another.
    QTest::newRow("text blob in the default set")
        << b.columnText(column("NOTE", "RDB$5")) << "NOTE BLOB SUB_TYPE TEXT CHARACTER SET WIN1252";
    RelationField identityColumn = column("ID", "RDB$4");
    // Identity type 1 is expected as GENERATED BY DEFAULT.
    identityColumn.identityType = 1;
    identityColumn.generator = identity.name;
    identityColumn.notNull = true;
    QTest::newRow("identity column")
        << b.columnText(identityColumn)
        << "ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 100) NOT NULL";
    // The lambda runs at once and gives the row its text. The column has no character set of its
    // own here: set 53 comes from the domain, and with collation 6 that leads to WIN_PTBR.
    QTest::newRow("column of a domain, collation of its own")
        << [&] {
               RelationField rf = column("CODE", "D_CODE");
               rf.collationId = 6;
               return b.columnText(rf);
           }()
        << "CODE D_CODE COLLATE WIN_PTBR";
    QTest::newRow("descending inactive index")
        << b.indexDDL(desc)
        << "CREATE DESCENDING INDEX IX_T_NAME ON T (NAME, ID);\nALTER INDEX IX_T_NAME INACTIVE;";
    QTest::newRow("primary key on a descending index of its own name")
        << b.constraintDDL(primary)
        << "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID) USING DESC INDEX PK_T_IDX;";
    Relation gtt;
    gtt.name = QStringLiteral("TMP");
    // Relation type 5 drops its rows at commit, type 4 below keeps them. Changing the same record
    // afterwards is fine, since the row above already has its text.
    gtt.type = 5;
    QTest::newRow("global temporary table")
        << b.tableDDL(gtt, {QStringLiteral("ID INTEGER")})
        << "CREATE GLOBAL TEMPORARY TABLE TMP (\n  ID INTEGER\n) ON COMMIT DELETE ROWS;";
    gtt.type = 4;
    // The blank and the small letters make this name invalid as a plain identifier, so it must be
    // quoted.
    gtt.name = QStringLiteral("Tmp Rows");
    QTest::newRow("global temporary table preserving rows, quoted name")
        << b.tableDDL(gtt, {QStringLiteral("ID INTEGER")})
        << "CREATE GLOBAL TEMPORARY TABLE \"Tmp Rows\" (\n  ID INTEGER\n) ON COMMIT PRESERVE ROWS;";
    Generator g;
    g.name = QStringLiteral("G");
    g.initial = 10;
    g.increment = 5;
    QTest::newRow("generator") << DdlBuilder::generatorDDL(g)
                               << "CREATE GENERATOR G START WITH 10 INCREMENT BY 5;";
    QTest::newRow("exception with a quote")
        << DdlBuilder::exceptionDDL(QStringLiteral("E"), QStringLiteral("it's wrong"))
        << "CREATE EXCEPTION E 'it''s wrong';";
    // Firebird stores the events in 17 + 1 = 18, binary 10010: the low bit 0 means BEFORE, the
    // next two bits (01) INSERT, the two after them (10) UPDATE.
    QTest::newRow("trigger type: before insert or update")
        << DdlBuilder::triggerTypeText(17) << "BEFORE INSERT OR UPDATE";
    // 8194 is 8192, the mark of a database trigger, plus event 2, the start of a transaction.
    QTest::newRow("database trigger") << DdlBuilder::triggerTypeText(8194) << "ON TRANSACTION START";
    // Bodies contain semicolons, so each block ends in ^ instead. The closing SET TERM is itself
    // ended by ^, which is still the terminator at that point.
    QTest::newRow("psql block")
        << psqlBlock({QStringLiteral("A"), QStringLiteral("B")})
        << "SET TERM ^ ;\nA^\n\nB^\nSET TERM ; ^";
}

void MetaDdlTest::statements()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

void MetaDdlTest::grants()
{
    Catalog c = catalogue();
    c.roles = QStringList{QStringLiteral("READER")};
    // Appends one row to the catalogue for each call, as the server stores them: one letter per
    // right, and one row per column when a field is given.
    const auto privilege = [&](const char *user, int userType, char letter, int option,
                               const char *fieldName = "") {
        Privilege p;
        p.user = QString::fromLatin1(user);
        p.userType = userType;
        p.grantor = QStringLiteral("SYSDBA");
        p.privilege = QString(QChar(letter));
        p.object = QStringLiteral("T");
        p.field = QString::fromLatin1(fieldName);
        p.option = option;
        c.privileges.push_back(p);
    };
    // Five separate rows, SELECT, INSERT, UPDATE, DELETE and REFERENCES, must fold into a single
    // GRANT ALL.
    for (char l : {'S', 'I', 'U', 'D', 'R'})
        privilege("ANA", 8, l, 0);
    privilege("READER", 13, 'S', 1);
    // The two columns are added as NAME, CITY but expected as (CITY, NAME), in one statement: rows
    // are merged and the columns sorted.
    privilege("BOB", 8, 'U', 0, "NAME");
    privilege("BOB", 8, 'U', 0, "CITY");
    privilege("SYSDBA", 8, 'S', 0); // the owner's own: not written

    const GrantBuilder grants(c);
    TMetaNode table(MetaKind::Table, QStringLiteral("T"));
    QStringList script;
    grants.addGrants(&table, QStringLiteral("T"), 0, QStringLiteral("SYSDBA"), script);
    QCOMPARE(script, (QStringList{QStringLiteral("GRANT ALL ON T TO ANA;"),
                                  QStringLiteral("GRANT SELECT ON T TO READER WITH GRANT OPTION;"),
                                  QStringLiteral("GRANT UPDATE (CITY, NAME) ON T TO BOB;")}));
    const TMetaGroup *tableGrants = table.GroupOf(MetaKind::TableGrant);
    QVERIFY(tableGrants);
    // ANA and READER give the two whole-table grants; BOB's column grant sits in the FieldGrant
    // group. Node names leave out the grantee.
    QCOMPARE(tableGrants->nodes.size(), size_t(2));
    QCOMPARE(tableGrants->nodes[1]->Name(), QStringLiteral("SELECT ON T WITH GRANT OPTION"));
    QCOMPARE(table.GroupOf(MetaKind::FieldGrant)->nodes.front()->Name(),
             QStringLiteral("UPDATE (CITY, NAME) ON T"));
}

QTEST_GUILESS_MAIN(MetaDdlTest)
#include "metaddl_test.moc"
