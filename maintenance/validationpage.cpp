/*
 * Runs a validation of the database and lists what it found. startAction empties the list and lets
 * the check box choose the mode, and showOutcome fills the list from the report and returns a
 * summary sentence. Sorting is not turned on for the grid here, so a finding's row is its index in
 * the report.
 */
#include "validationpage.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillet::maintenance {

ValidationPage::ValidationPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database,
                               QWidget *parent)
    : MaintenancePage(runner, database, parent)
{
    chkFullValidation = new QCheckBox(QStringLiteral("Validação completa (só sem outras conexões ao banco de dados)"),
                                      this);
    chkFullValidation->setObjectName(QStringLiteral("chkFullValidation"));
    chkFullValidation->setToolTip(db::kFullValidationUnavailable);
    optionsLayout()->addWidget(chkFullValidation);
    grdFindings = new QTableWidget(0, 3, this);
    grdFindings->setObjectName(QStringLiteral("grdFindings"));
    grdFindings->setAccessibleName(QStringLiteral("Erros e avisos"));
    grdFindings->setHorizontalHeaderLabels(
        {QStringLiteral("Tipo"), QStringLiteral("Descrição"), QStringLiteral("Quantidade")});
    grdFindings->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdFindings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    optionsLayout()->addWidget(grdFindings);
}

bool ValidationPage::startAction()
{
    // The old findings go before the new run starts, so that they are not taken for its result
    // while it is under way.
    grdFindings->setRowCount(0);
    runner()->validate(database(), chkFullValidation->isChecked() ? db::ValidationMode::Full
                                                                  : db::ValidationMode::Online);
    return true;
}

QString ValidationPage::showOutcome(const db::MaintenanceOutcome &outcome)
{
    const db::ValidationReport &report = outcome.validation;
    grdFindings->setRowCount(int(report.findings.size()));
    for (int row = 0; row < report.findings.size(); ++row) {
        const db::ValidationFinding &f = report.findings.at(row);
        // A kind other than Error is shown as a warning.
        grdFindings->setItem(row, 0,
                             new QTableWidgetItem(f.kind == db::ValidationFinding::Error ? QStringLiteral("Erro")
                                                                                         : QStringLiteral("Aviso")));
        grdFindings->setItem(row, 1, new QTableWidgetItem(f.text));
        grdFindings->setItem(row, 2, new QTableWidgetItem(QString::number(f.count)));
    }
    // This sentence needs both no errors and no warnings: a report with 0 errors and 2 warnings
    // gives "0 erro(s) e 2 aviso(s) encontrados."
    if (!report.hasErrors() && report.warningCount() == 0)
        return QStringLiteral("Nenhum erro encontrado.");
    return QStringLiteral("%1 erro(s) e %2 aviso(s) encontrados.")
        .arg(report.errorCount())
        .arg(report.warningCount());
}

} // namespace quillet::maintenance
