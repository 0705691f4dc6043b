// The workbench's generator, grants and query pages with sample content,
// for quillet-screens. The workbench has no session here: nothing is read
// from or sent to a database.

#include "generatorscript.h"
#include "generatorspage.h"
#include "grantspage.h"
#include "queriespage.h"
#include "queryrun.h"
#include "scriptsql.h"
#include "sqleditor.h"
#include "windowcontext.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace quillet {

namespace {

void addChecked(QListWidget *list, const QStringList &names, const QStringList &checked = {})
{
    for (const QString &n : names) {
        auto *item = new QListWidgetItem(n, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(n) ? Qt::Checked : Qt::Unchecked);
    }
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
    grants->advColumnGridUsr->setRowCount(int(users.size()));
    for (int r = 0; r < users.size(); ++r)
        for (int c = 0; c < users[r].size(); ++c)
            grants->advColumnGridUsr->setItem(r, c, new QTableWidgetItem(users[r][c]));
    grants->advColumnGridUsr->selectRow(1);
    grants->cxcheckboxGSel->setChecked(true);
    grants->cxcheckboxGUpd->setChecked(true);
    grants->cxcheckboxGToUsr->setChecked(true);
    grants->cxcheckboxGGOpt->setChecked(true);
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
        auto cell = [](const QVariant &v) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            item->setData(v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double
                              ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                              : QVariant(),
                          Qt::TextAlignmentRole);
            return item;
        };
        const QString city = cities.at(i % cities.size());
        row << cell(i + 1) << cell(names.at(i)) << cell(city.isEmpty() ? QVariant() : QVariant(city))
            << cell(1250.5 * (i + 1)) << cell(QDate(2019, 1 + i % 12, 1 + i));
        rows.appendRow(row);
    }
    workbench::QueryGridModel grid;
    grid.setSourceModel(&rows);
    queries->cxgrd1->setModel(&grid);
    queries->cxgrd1->resizeColumnsToContents();
    ok &= save(wb.get(), outDir, QStringLiteral("workbench-query.png"));
    queries->cxgrd1->setModel(nullptr);
    return ok;
}

} // namespace quillet
