/*
 * Turns the fields of the backup page into a request to the shared maintenance runner. The base
 * class calls startAction(), which checks the file name, asks before replacing a file it can see,
 * copies the check boxes into the options and hands them over; its answer tells the base class
 * whether an action is under way. Once the runner reports success, showOutcome() supplies the
 * closing status line.
 */
#include "backuppage.h"

#include "dialogs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillet::maintenance {

QString defaultBackupFile(const QString &databasePath, const QDateTime &when)
{
    QString base = databasePath;
    const qsizetype slash = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
    // A dot starts an extension only after at least one character of the file name:
    // "/data/emp.fdb" (slash 5, dot 9) is cut to "/data/emp", while "/data.d/emp" (7 and 5) and
    // "/data/.fdb" (5 and 6) stay whole. Without a separator slash is -1 and the test is dot > 0.
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot > slash + 1)
        base.truncate(dot);
    return base + u'_' + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".fbk");
}

BackupPage::BackupPage(db::MaintenanceRunner *runner, const db::ServiceDatabase &database, QWidget *parent)
    : MaintenancePage(runner, database, parent)
{
    auto *form = new QFormLayout;
    // The suggested time is that of the page's creation and is not refreshed, so a second backup
    // from the same page meets the same name unless the user edits it.
    edtBackupFile = new QLineEdit(defaultBackupFile(database.path, QDateTime::currentDateTime()), this);
    edtBackupFile->setObjectName(QStringLiteral("edtBackupFile"));
    form->addRow(QStringLiteral("Arquivo de backup (no servidor):"), edtBackupFile);
    optionsLayout()->addLayout(form);
    chkNoGarbageCollect = new QCheckBox(QStringLiteral("Sem coleta de lixo"), this);
    chkNoGarbageCollect->setObjectName(QStringLiteral("chkNoGarbageCollect"));
    chkMetadataOnly = new QCheckBox(QStringLiteral("Somente metadados"), this);
    chkMetadataOnly->setObjectName(QStringLiteral("chkMetadataOnly"));
    chkTransportable = new QCheckBox(QStringLiteral("Transportável"), this);
    chkTransportable->setObjectName(QStringLiteral("chkTransportable"));
    chkTransportable->setChecked(true);
    for (QCheckBox *c : {chkNoGarbageCollect, chkMetadataOnly, chkTransportable})
        optionsLayout()->addWidget(c);
}

bool BackupPage::startAction()
{
    const QString file = edtBackupFile->text().trimmed();
    if (file.isEmpty()) {
        ui::showMessage(this, QStringLiteral("Informe o arquivo de backup."), ui::DialogKind::Warning);
        return false;
    }
    db::BackupOptions options;
    options.file = file;
    // An earlier backup is replaced only when the user says so, and only
    // once the new one is complete.
    // (The database itself is refused by the backup, never offered here.)
    if (database().filesAreLocal() && QFileInfo::exists(file) && !db::namesDatabase(database(), file)) {
        if (!ui::askYesNo(this,
                          QStringLiteral("O arquivo de backup \"%1\" já existe. Substituí-lo? O arquivo atual só é "
                                         "substituído quando o novo backup estiver completo.")
                              .arg(file),
                          QStringLiteral("Substituir"), ui::DialogKind::Warning))
            return false;
        // Set only after a yes. Where no question is asked, the option keeps its default.
        options.replace = true;
    }
    options.noGarbageCollect = chkNoGarbageCollect->isChecked();
    options.metadataOnly = chkMetadataOnly->isChecked();
    options.transportable = chkTransportable->isChecked();
    runner()->backup(database(), options);
    return true;
}

QString BackupPage::showOutcome(const db::MaintenanceOutcome &)
{
    return QStringLiteral("Backup concluído: \"%1\".").arg(edtBackupFile->text().trimmed());
}

} // namespace quillet::maintenance
