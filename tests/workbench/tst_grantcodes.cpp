// The grants page's code viewer reads the code register.

#include "grantcodes.h"
#include "inimanager.h"

#include <QTest>

using namespace quillet;
using namespace quillet::workbench;

// Checks how CodeViewOf turns register entries into what the viewer shows. One register is filled
// by hand under the section Codes, with a subsection for each object, such as TablesCLIENTES or
// RolesR1, and then read for a table, a procedure, a role and a view that was never written. The
// kind decides which subsection is read and whether field names come with the lines.
class TestGrantCodes : public QObject {
    Q_OBJECT

private slots:
    void viewsOfEachKind();
};

void TestGrantCodes::viewsOfEachKind()
{
    TIniManager codes(QString(), QStringList(), QString(), QStringLiteral(".iniEx"));
    const QString s = QStringLiteral("Codes");
    codes.WriteMult(s, QStringLiteral("CLIENTES"), {QStringLiteral("CREATE TABLE CLIENTES ("), QStringLiteral("None"), QStringLiteral(");")},
                    QStringLiteral("TablesCLIENTES"));
    codes.WriteKey(s, QStringLiteral("ID"), QStringLiteral("ID"), ktString, QStringLiteral("TablesCLIENTES"));
    // A key named 0 is no field: ID, 0 and NOME are written here, and only ID and NOME may come
    // back, in the order of writing.
    codes.WriteKey(s, QStringLiteral("0"), QStringLiteral("0"), ktString, QStringLiteral("TablesCLIENTES"));
    codes.WriteKey(s, QStringLiteral("NOME"), QStringLiteral("NOME"), ktString, QStringLiteral("TablesCLIENTES"));
    codes.WriteMult(s, QStringLiteral("P1"), {QStringLiteral("CREATE PROCEDURE P1")}, QStringLiteral("ProcsP1"));
    codes.WriteMult(s, QStringLiteral("R1"), {QStringLiteral("CREATE ROLE R1;")}, QStringLiteral("RolesR1"));
    // A role's grants are keys beside its code, so the view must put the grant's value after the
    // CREATE ROLE line.
    codes.WriteKey(s, QStringLiteral("G1"), QStringLiteral("GRANT SELECT ON CLIENTES TO R1;"), ktString,
                   QStringLiteral("RolesR1"));

    CodeView t = CodeViewOf(codes, CodeKind::Table, QStringLiteral("CLIENTES"));
    QCOMPARE(t.lines.size(), 3);
    QCOMPARE(t.fields, (QStringList{"ID", "NOME"}));
    CodeView p = CodeViewOf(codes, CodeKind::Procedure, QStringLiteral("P1"));
    QCOMPARE(p.lines, QStringList{"CREATE PROCEDURE P1"});
    QVERIFY(p.fields.isEmpty());
    CodeView r = CodeViewOf(codes, CodeKind::Role, QStringLiteral("R1"));
    QCOMPARE(r.lines, (QStringList{"CREATE ROLE R1;", "GRANT SELECT ON CLIENTES TO R1;"}));
    QVERIFY(CodeViewOf(codes, CodeKind::View, QStringLiteral("V9")).lines.isEmpty());
}

QTEST_GUILESS_MAIN(TestGrantCodes)
#include "tst_grantcodes.moc"
