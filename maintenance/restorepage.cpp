/*
 * Turns the fields of the restore page into a request to the shared maintenance runner. The base
 * class calls startAction(), which requires both paths, asks for consent when replacing is ticked,
 * and aims the restore at a copy of the connected database's details with another path. A second
 * question, installed on the runner by the constructor, can come up later while the restore is
 * under way. After success showOutcome() names the target.
 */
#include "restorepage.h"

#include "dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillet::maintenance {

RestorePage::RestorePage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent)
    : MaintenancePage(runner, database, parent)
{
    auto *form = new QFormLayout;
    edtRestoreFile = new QLineEdit(this);
    edtRestoreFile->setObjectName(QStringLiteral("edtRestoreFile"));
    form->addRow(QStringLiteral("Arquivo de backup (no servidor):"), edtRestoreFile);
    edtTargetDatabase = new QLineEdit(this);
    edtTargetDatabase->setObjectName(QStringLiteral("edtTargetDatabase"));
    form->addRow(QStringLiteral("Novo banco de dados (no servidor):"), edtTargetDatabase);
    cbPageSize = new QComboBox(this);
    cbPageSize->setObjectName(QStringLiteral("cbPageSize"));
    // Each entry carries its size as item data, so the shown text can change without touching
    // startAction(). This first one, selected by default, carries 0 and stands for the page size
    // stored in the backup.
    cbPageSize->addItem(QStringLiteral("O do backup"), 0);
    for (int size : {4096, 8192, 16384, 32768})
        cbPageSize->addItem(QString::number(size), size);
    form->addRow(QStringLiteral("Tamanho da página:"), cbPageSize);
    optionsLayout()->addLayout(form);
    chkReplace = new QCheckBox(QStringLiteral("Substituir o banco de dados existente"), this);
    chkReplace->setObjectName(QStringLiteral("chkReplace"));
    optionsLayout()->addWidget(chkReplace);
    // A server whose files this machine cannot reach replaces the database
    // itself: asked once the backup has proved whole.
    runner->setReplaceQuestion([this](const QString &question) {
        // The answer goes straight back to the runner, true meaning replace. The lambda uses this
        // page as the parent of the dialog, so the page must exist whenever the runner asks.
        return ui::askYesNo(this, question, QStringLiteral("Substituir"), ui::DialogKind::Warning);
    });
}

bool RestorePage::startAction()
{
    const QString file = edtRestoreFile->text().trimmed();
    const QString target = edtTargetDatabase->text().trimmed();
    if (file.isEmpty() || target.isEmpty()) {
        ui::showMessage(this, QStringLiteral("Informe o arquivo de backup e o novo banco de dados."),
                        ui::DialogKind::Warning);
        return false;
    }
    // The tick alone is not enough: a no here returns false before the runner is touched. Without
    // the tick nothing is asked, and replace is passed on as false.
    if (chkReplace->isChecked() &&
        !ui::askYesNo(this,
                      QStringLiteral("O banco de dados \"%1\" será substituído pela restauração. Ele só é "
                                     "substituído quando a restauração estiver completa. Continuar?")
                          .arg(target),
                      QStringLiteral("Substituir"), ui::DialogKind::Warning))
        return false;
    // The copy keeps the server and login of the connected database, so the restore runs on the
    // same server; only the path differs, and the page's own database stays as it was.
    db::ServiceDatabase newDatabase = database();
    newDatabase.path = target;
    db::RestoreOptions options;
    options.file = file;
    options.replace = chkReplace->isChecked();
    // Reads the item data, not the text: "8192" gives 8192 and the first entry gives 0.
    options.pageSize = cbPageSize->currentData().toInt();
    runner()->restore(newDatabase, options);
    return true;
}

QString RestorePage::showOutcome(const db::MaintenanceOutcome &)
{
    return QStringLiteral("Restauração concluída: \"%1\".").arg(edtTargetDatabase->text().trimmed());
}

} // namespace quillet::maintenance
