// The workbench's generator, grants and query pages with sample content,
// for quillet-screens. The workbench has no session here: nothing is read
// from or sent to a database.

#include "generatorscript.h"
#include "meta.h"
#include "generatorspage.h"
#include "grantspage.h"
#include "queriespage.h"
#include "queryplan.h"
#include "queryrun.h"
#include "resultedit.h"
#include "runstats.h"
#include "scriptsql.h"
#include "sqlcompletion.h"
#include "sqleditor.h"
#include "windowcontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QPainter>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace quillet {

namespace {

// Appends one checkable item per name; the list owns the items through the constructor's parent
// argument. A name in checked that is missing from names has no effect, and leaving checked out
// gives a list with nothing ticked.
void addChecked(QListWidget *list, const QStringList &names, const QStringList &checked = {})
{
    for (const QString &n : names) {
        auto *item = new QListWidgetItem(n, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(n) ? Qt::Checked : Qt::Unchecked);
    }
}

// A sample schema made by hand: the list needs names, and there is no
// database here.
std::shared_ptr<const SqlNameIndex> sampleNames()
{
    db::TMetaDatabase meta;
    // Each column is a pair of name and type text, and both are read without a size check, so
    // every entry needs two strings.
    const auto table = [&meta](const QString &name, const QList<QStringList> &columns) {
        auto t = std::make_unique<db::TMetaTable>(db::MetaKind::Table, name);
        for (const QStringList &c : columns) {
            auto f = std::make_unique<db::TMetaTableField>(db::MetaKind::TableField, c[0]);
            f->setTypeText(c[1]);
            // The second argument is true only for a column named exactly ID: it is true for
            // CLIENTES.ID and false for PEDIDOS.CLIENTE_ID.
            f->setColumnTraits(c[1], c[0] == QLatin1String("ID"), QString());
            t->add(std::move(f));
        }
        meta.add(std::move(t));
    };
    table(QStringLiteral("CLIENTES"), {{"ID", "INTEGER"}, {"NOME", "VARCHAR(60)"}, {"CIDADE", "VARCHAR(40)"},
                                       {"SALDO", "NUMERIC(15,2)"}, {"DESDE", "DATE"}});
    table(QStringLiteral("PEDIDOS"), {{"NUMERO", "INTEGER"}, {"CLIENTE_ID", "INTEGER"}, {"DATA", "DATE"}});
    return SqlNameIndex::build(meta);
}

// The window with the completion list drawn where it shows: the list is a
// window of its own, which a grab of the workbench leaves out.
bool saveCompletionList(TfrmScriptSQL &wb, SqlEditor *editor, const QString &outDir)
{
    // The window must really be on screen here, because the list is found among the visible
    // top-level widgets and placed by global coordinates. The first processEvents lets the show
    // take effect before the focus is set, the second lets the list appear before the grab.
    wb.show();
    QApplication::processEvents();
    editor->setFocus();
    editor->showCompletions();
    QApplication::processEvents();
    QImage image = wb.grab().toImage();
    QPainter painter(&image);
    // Only popups, tool windows and tooltips are painted in, so other visible top-level windows
    // stay out of the picture. Each one's corner is turned from global into workbench coordinates:
    // a list at global (300, 200) over a workbench whose origin is at (100, 50) is drawn at (200,
    // 150).
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowType() == Qt::Popup || w->windowType() == Qt::Tool
                               || w->windowType() == Qt::ToolTip))
            painter.drawPixmap(wb.mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->grab());
    // The painter has to let go of the image before it is saved.
    painter.end();
    editor->cancelList();
    wb.hide();
    const QString file = QDir(outDir).filePath(QStringLiteral("workbench-completion.png"));
    const bool ok = image.save(file, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(file));
    return ok;
}

} // namespace

// Renders the three pages into outDir; save is the tool's own writer.
bool saveWorkbenchTools(QWidget *parent, const QString &projectFolder, const QString &outDir,
                        const std::function<bool(QWidget *, const QString &, const QString &)> &save)
{
    WindowContext ctx;
    ctx.parent = parent;
    ctx.projectFolder = projectFolder;
    ctx.connectionName = QStringLiteral("VENDAS");
    std::unique_ptr<TfrmScriptSQL> wb(createWorkbench(ctx));
    wb->resize(1024, 768);
    bool ok = true;

    // The pages are looked up by class and object name and used at once, so a renamed page object
    // must be renamed here too.
    auto *gen = wb->findChild<workbench::GeneratorsPage *>(QStringLiteral("cxTabSheetGenerators"));
    wb->cxPageControlMaster->setCurrentWidget(gen);
    wb->lblInfo->setText(QStringLiteral("Tabela: CLIENTES OK."));
    wb->lblInfoCampo->setText(QStringLiteral("O campo: ID é um inteiro. Ainda não gerado."));
    gen->advMemoGen->setTextLines(workbench::DefaultGeneratorScript(QStringLiteral("ID")));
    ok &= save(wb.get(), outDir, QStringLiteral("workbench-generators.png"));

    auto *grants = wb->findChild<workbench::GrantsPage *>(QStringLiteral("cxTabSheetGrants"));
    wb->cxPageControlMaster->setCurrentWidget(grants);
    addChecked(wb->checkListBoxTables, {QStringLiteral("CLIENTES"), QStringLiteral("PEDIDOS"),
                                        QStringLiteral("PRODUTOS")},
               {QStringLiteral("CLIENTES"), QStringLiteral("PEDIDOS")});
    addChecked(wb->checkListBoxRoles, {QStringLiteral("AUDITOR"), QStringLiteral("GERENTE")});
    addChecked(wb->checkListBoxRoleUm, {QStringLiteral("AUDITOR"), QStringLiteral("GERENTE")});
    const QList<QStringList> users{{"SYSDBA", "", "", "", "0", "0"}, {"JOHN", "John", "", "Silva", "1", "0"}};
    // The rows must exist first, since QTableWidget does not store an item set beyond its row
    // count. The grid takes ownership of the items it is given below.
    grants->advColumnGridUsr->setRowCount(int(users.size()));
    for (int r = 0; r < users.size(); ++r)
        for (int c = 0; c < users[r].size(); ++c)
            grants->advColumnGridUsr->setItem(r, c, new QTableWidgetItem(users[r][c]));
    grants->advColumnGridUsr->selectRow(1);
    grants->cxcheckboxGSel->setChecked(true);
    grants->cxcheckboxGUpd->setChecked(true);
    grants->cxcheckboxGToUsr->setChecked(true);
    grants->cxcheckboxGGOpt->setChecked(true);
    // click() emits clicked before it returns, so the ticked tables, the selected user (row 1,
    // JOHN) and the option boxes all have to be in place by now.
    grants->cxbtnGGrant->click();
    ok &= save(wb.get(), outDir, QStringLiteral("workbench-grants.png"));

    auto *queries = wb->findChild<workbench::QueriesPage *>(QStringLiteral("cxTabSheetConsultas"));
    wb->cxPageControlMaster->setCurrentWidget(queries);
    queries->advMemoConsulta->setTextLines(
        {QStringLiteral("SELECT ID, NOME, CIDADE, SALDO, DESDE"), QStringLiteral("FROM CLIENTES"),
         QStringLiteral("ORDER BY NOME")});
    QStandardItemModel rows(0, 5);
    rows.setHorizontalHeaderLabels({"ID", "NOME", "CIDADE", "SALDO", "DESDE"});
    const QStringList names{"Ana Souza", "Bruno Lima", "Carla Dias", "Davi Rocha", "Elisa Prado", "Fábio Nunes",
                            "Gabriela Reis", "Heitor Alves", "Iara Moura", "João Pires", "Karina Luz", "Lucas Melo"};
    const QStringList cities{"Recife", "Curitiba", QString(), "Belém", "Natal", "Santos"};
    for (int i = 0; i < names.size(); ++i) {
        QList<QStandardItem *> row;
        // Numbers are aligned right; other values get an invalid alignment, which leaves the
        // choice to the view. An invalid QVariant passed as v makes a cell without a value.
        auto cell = [](const QVariant &v) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            item->setData(v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double
                              ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                              : QVariant(),
                          Qt::TextAlignmentRole);
            return item;
        };
        // Six cities repeat over twelve names, so rows 2 and 8 (Carla Dias and Iara Moura) meet
        // the blank one and get an invalid value, not an empty text.
        const QString city = cities.at(i % cities.size());
        // The values follow from the row number: row 0 has ID 1, 1250.5 and 2019-01-01, row 11 has
        // ID 12, 15006 and 2019-12-12. The day grows with the row, so a much longer name list
        // would run into invalid dates.
        row << cell(i + 1) << cell(names.at(i)) << cell(city.isEmpty() ? QVariant() : QVariant(city))
            << cell(1250.5 * (i + 1)) << cell(QDate(2019, 1 + i % 12, 1 + i));
        rows.appendRow(row);
    }
    // A view does not own its model. This one and rows are locals that die before wb, so the grid
    // must be given another model, or none, before the function returns.
    workbench::QueryGridModel grid;
    grid.setSourceModel(&rows);
    queries->cxgrd1->setModel(&grid);
    queries->cxgrd1->resizeColumnsToContents();
    queries->lblConsultaExec->setText(QStringLiteral("Executado."));
    ok &= save(wb.get(), outDir, QStringLiteral("workbench-query.png"));

    // "Plano" and "Estatísticas" beside the grid, with what a server gives
    // for a join of the sample tables.
    queries->advMemoConsulta->setTextLines(
        {QStringLiteral("SELECT c.NOME, p.NUMERO, p.DATA"), QStringLiteral("FROM CLIENTES c"),
         QStringLiteral("JOIN PEDIDOS p ON p.CLIENTE_ID = c.ID"), QStringLiteral("WHERE c.CIDADE = 'Recife'")});
    db::StatementPlan plan;
    plan.classic = QStringLiteral("PLAN JOIN (C NATURAL, P INDEX (FK_PEDIDOS_CLIENTE))");
    plan.detailed = QStringLiteral("Select Expression\n"
                                   "    -> Nested Loop Join (inner)\n"
                                   "        -> Filter\n"
                                   "            -> Table \"CLIENTES\" as \"C\" Full Scan\n"
                                   "        -> Filter\n"
                                   "            -> Table \"PEDIDOS\" as \"P\" Access By ID\n"
                                   "                -> Bitmap\n"
                                   "                    -> Index \"FK_PEDIDOS_CLIENTE\" Range Scan (full match)");
    // The nodes come from the detailed text, so editing that text also changes the tree and the
    // warnings.
    plan.nodes = db::parseDetailedPlan(plan.detailed);
    // The number is the row count handed over for CLIENTES, the one table the sample plan reads by
    // a full scan; PEDIDOS is reached through its index.
    plan.warnings = db::fullScanWarnings(plan.nodes, {{QStringLiteral("CLIENTES"), 48210}});
    queries->fillPlan(plan);
    queries->pgcConsultaInfo->setCurrentIndex(0);
    // The panel gets the room of the grid's right side.
    if (auto *beside = queries->findChild<QSplitter *>(QStringLiteral("splConsultaInfo")))
        beside->setSizes({220, 560});
    ok &= save(wb.get(), outDir, QStringLiteral("workbench-plan.png"));

    db::RunStatistics stats;
    stats.elapsedUs = 84250;
    stats.firstRowUs = 61900;
    stats.rowsFetched = 256;
    stats.reads = 412;
    stats.writes = 0;
    stats.fetches = 98231;
    stats.marks = 0;
    stats.currentMemory = 31 * 1024 * 1024;
    stats.maxMemory = 34 * 1024 * 1024;
    // The 48210 for CLIENTES repeats the row count given to fullScanWarnings, so the plan and
    // statistics pictures agree. Change both together.
    stats.tables = {{QStringLiteral("CLIENTES"), {0, 48210, 0, 0, 0, 0, 0, 0}},
                    {QStringLiteral("PEDIDOS"), {1913, 0, 0, 0, 0, 0, 0, 0}}};
    queries->fillStatistics(stats);
    queries->pgcConsultaInfo->setCurrentIndex(1);
    queries->lblConsultaExec->setText(QStringLiteral("Executado."));
    ok &= save(wb.get(), outDir, QStringLiteral("workbench-statistics.png"));
    // Back to the plan tab, so that the completion picture does not show the statistics.
    queries->pgcConsultaInfo->setCurrentIndex(0);

    const QString typed = QStringLiteral("SELECT c.NOME, c.");
    queries->advMemoConsulta->setTextLines({typed, QStringLiteral("FROM CLIENTES c"),
                                            QStringLiteral("JOIN PEDIDOS p ON p.CLIENTE_ID = c.ID")});
    // The workbench has no session to take names from, so the index is supplied by hand, before
    // the list is opened.
    queries->advMemoConsulta->setNameIndex(sampleNames());
    // Places the cursor at column 17 of the first line, just behind the dot of the unfinished
    // "c.", where the alias stands for CLIENTES.
    queries->advMemoConsulta->setCursorPosition(0, int(typed.size()));
    ok &= saveCompletionList(*wb, queries->advMemoConsulta, outDir);

    // The same rows being edited: a changed name and balance, a city set to
    // NULL, a deleted row, a new row, and a row the server refused.
    queries->advMemoConsulta->setTextLines(
        {QStringLiteral("SELECT ID, NOME, CIDADE, SALDO, DESDE"), QStringLiteral("FROM CLIENTES"),
         QStringLiteral("ORDER BY NOME")});
    workbench::QueryGridModel *edited = queries->gridModel();
    edited->setSourceModel(&rows);
    // The lists below run in parallel, one entry per result column in the order of the SELECT, and
    // key holds column positions: 0 is ID. A scale of -2 means the server keeps SALDO as an
    // integer count of hundredths, so 2890.00 is held as 289000. The lengths 60 and 40 match the
    // VARCHAR sizes in sampleNames.
    db::EditTarget target;
    target.table = QStringLiteral("CLIENTES");
    target.fields = QStringList{"ID", "NOME", "CIDADE", "SALDO", "DESDE"};
    target.types = {SQL_LONG, SQL_VARYING, SQL_VARYING, SQL_INT64, SQL_TYPE_DATE};
    target.subTypes = {0, 0, 0, 0, 0};
    target.scales = {0, 0, 0, -2, 0};
    target.maxChars = {0, 60, 40, 0, 0};
    target.charsets = QStringList{QString(), "WIN1252", "WIN1252", QString(), QString()};
    target.key = {0};
    edited->setEditTarget(target);
    // Rows and columns count from zero: row 1 is Bruno Lima, whose balance was 2501, row 3 is Davi
    // Rocha, who loses the city Belém, row 4 is Elisa Prado and row 6 is Gabriela Reis.
    edited->setData(edited->index(1, 1), QStringLiteral("Bruno Lima Filho"));
    edited->setData(edited->index(1, 3), QStringLiteral("2890.00"));
    // An invalid QVariant stands for NULL, which an empty string would not.
    edited->setData(edited->index(3, 2), QVariant());
    edited->deleteRows({4});
    edited->setData(edited->index(6, 1), QStringLiteral("Gabriela dos Reis"));
    edited->markFailed(6, QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"));
    // The returned row number addresses the new row in the edits that follow. ID 13 comes after
    // the twelve sample rows; CIDADE and SALDO are left unset.
    const int added = edited->appendRow();
    edited->setData(edited->index(added, 0), 13);
    edited->setData(edited->index(added, 1), QStringLiteral("Marina Costa"));
    edited->setData(edited->index(added, 4), QDate(2024, 3, 11));
    // Takes the place of the local grid model set for the earlier pictures.
    queries->cxgrd1->setModel(edited);
    queries->cxgrd1->resizeColumnsToContents();
    queries->cxgrd1->clearSelection();
    queries->lblConsultaExec->setText(
        QStringLiteral("Erro: nada foi gravado (violation of PRIMARY or UNIQUE KEY constraint)"));
    // The grid takes the whole width.
    queries->pgcConsultaInfo->hide();
    ok &= save(wb.get(), outDir, QStringLiteral("workbench-edit.png"));
    queries->pgcConsultaInfo->show();
    // The page's model outlives rows, which is destroyed on return, so it has to drop its source
    // first. The view is then left without a model as well.
    edited->setSourceModel(nullptr);
    queries->cxgrd1->setModel(nullptr);
    return ok;
}

} // namespace quillet
