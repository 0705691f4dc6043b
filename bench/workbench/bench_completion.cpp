// bench_completion DATABASE [RUNS]: the SQL editor's completion on a large
// schema. Prints
//  - the 99th percentile of the time from a keystroke to the list (the
//    editor's text, the caret's context, the candidates and the list shown)
//    over 1,000 random places of a 2,000-line script, as a ratio to a 16 ms
//    frame (the aim is at most 0.5);
//  - the name index's build time as a ratio to the metadata read it is
//    built from, both measured alternately on the same worker (the aim is
//    at most 0.1).

#include "connectionsession.h"
#include "datamodule.h"
#include "meta.h"
#include "sqlcompletion.h"
#include "sqleditor.h"
#include "scriptsplitter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

using namespace quillet;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// A script of about `lines` lines over the schema's tables and procedures:
// queries with joins and aliases, updates, and PSQL blocks under SET TERM.
QString makeScript(const db::TMetaDatabase &meta, int lines)
{
    QStringList tables, procedures;
    for (int g = 0; g < meta.GroupCount(); ++g)
        for (const auto &n : meta.Group(g).nodes) {
            if (meta.Group(g).kind == db::MetaKind::Table)
                tables << n->Name();
            else if (meta.Group(g).kind == db::MetaKind::Procedure)
                procedures << n->Name();
        }
    QRandomGenerator random(20231);
    const auto table = [&] { return tables.at(random.bounded(int(tables.size()))); };
    QStringList out;
    while (out.size() < lines) {
        switch (random.bounded(4)) {
        case 0:
            out << QStringLiteral("SELECT a.ID, a.CODE, b.NAME, b.AMOUNT")
                << QStringLiteral("FROM %1 a").arg(table())
                << QStringLiteral("JOIN %1 b ON b.PARENT_ID = a.ID").arg(table())
                << QStringLiteral("WHERE a.CREATED > CURRENT_DATE - 30 AND b.NOTE CONTAINING 'x'")
                << QStringLiteral("ORDER BY a.CODE;") << QString();
            break;
        case 1:
            out << QStringLiteral("UPDATE %1 SET AMOUNT = AMOUNT * 1.1, FLAG = 1").arg(table())
                << QStringLiteral("WHERE ID IN (SELECT PARENT_ID FROM %1 WHERE RATE > 0.5);").arg(table())
                << QString();
            break;
        case 2:
            out << QStringLiteral("-- totals of the day")
                << QStringLiteral("SELECT x.CODE, x.TOTAL FROM (SELECT CODE, SUM(AMOUNT) AS TOTAL")
                << QStringLiteral("  FROM %1 GROUP BY CODE) x WHERE x.TOTAL > 100;").arg(table()) << QString();
            break;
        default:
            out << QStringLiteral("SET TERM ^ ;") << QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS")
                << QStringLiteral("DECLARE VARIABLE V_SUM NUMERIC(15,2);") << QStringLiteral("BEGIN")
                << QStringLiteral("  FOR SELECT ID, AMOUNT FROM %1 INTO :N, :V_SUM DO").arg(table())
                << QStringLiteral("    SUSPEND;")
                << (procedures.isEmpty() ? QStringLiteral("  N = 0;")
                                         : QStringLiteral("  EXECUTE PROCEDURE %1 1;").arg(procedures.first()))
                << QStringLiteral("END^") << QStringLiteral("SET TERM ; ^") << QString();
            break;
        }
    }
    return out.mid(0, lines).join(u'\n');
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform warns about every popup it cannot raise.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_completion DATABASE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    ConnectionSession session;
    profiles::ConnectionInputs in;
    in.type = QStringLiteral("Local");
    in.path = QString::fromLocal8Bit(argv[1]);
    in.password = qEnvironmentVariable("ISC_PASSWORD", QStringLiteral("masterkey"));
    QSignalSpy connected(&session, &ConnectionSession::connectFinished);
    session.ConfigureConnection(in);
    session.Connect();
    if (!connected.wait(120000) || !connected.first().at(0).toBool()) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 1;
    }

    // The read and the build, alternated on the worker where the workbench runs them.
    std::vector<double> reads, builds;
    std::shared_ptr<db::TMetaDatabase> meta;
    std::shared_ptr<const SqlNameIndex> index;
    for (int i = 0; i <= runs; ++i) {
        session.worker().call([&] {
            QElapsedTimer t;
            t.start();
            meta = std::make_shared<db::TMetaDatabase>();
            db::TDMPrinc &dm = *session.dataModule();
            meta->LoadFromDatabase(*dm.UIBTransaction1);
            dm.UIBTransaction1->Commit();
            const double read = t.nsecsElapsed() / 1e6;
            t.restart();
            index = SqlNameIndex::build(*meta);
            const double build = t.nsecsElapsed() / 1e6;
            if (i > 0) { // the first round warms the caches
                reads.push_back(read);
                builds.push_back(build);
            }
        });
    }
    const double read = median(reads), build = median(builds);
    std::printf("metadata read: %.1f ms, name index build (%lld names): %.2f ms, ratio %.4f (target at most 0.1)\n",
                read, static_cast<long long>(index->size()), build, build / read);

    SqlEditor editor;
    editor.setSqlAssist(true);
    editor.setNameIndex(index);
    editor.resize(900, 700);
    editor.show();
    const QString script = makeScript(*meta, 2000);
    editor.setText(script);
    // A keystroke at a random place: a letter typed there, then the list
    // for the word it ends (asked for, so that every place gets one).
    // The editor has seen its text before the first keystroke measured.
    editor.showCompletions(SqlEditor::CompletionTrigger::Request);
    editor.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    QRandomGenerator random(7);
    std::vector<double> toList;
    int shown = 0;
    for (int i = 0; i < 1000; ++i) {
        // ASCII script: the character offset is the byte position.
        const long offset = long(random.bounded(int(script.size()) + 1));
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, offset);
        QElapsedTimer t;
        t.start();
        editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "e");
        shown += editor.showCompletions(SqlEditor::CompletionTrigger::Request) ? 1 : 0;
        toList.push_back(t.nsecsElapsed() / 1e6);
        editor.SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
        editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, offset, 1L);
    }
    const double p99 = percentile(toList, 0.99);
    std::printf("keystroke to list over 1000 places of %d lines (%d lists shown): p50 %.2f ms, p99 %.2f ms, "
                "ratio to a 16 ms frame %.3f (target at most 0.5)\n",
                editor.lines(), shown, percentile(toList, 0.5), p99, p99 / 16.0);
    {
        QElapsedTimer t;
        t.start();
        const db::StatementSplitter whole(script);
        std::printf("(a split of the whole script alone: %.2f ms)\n", t.nsecsElapsed() / 1e6);
    }
    session.Disconnect();
    return 0;
}
