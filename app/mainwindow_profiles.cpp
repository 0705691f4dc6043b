// The main window's project folders and connection profiles: the panel's
// side of what workspace/profiles.h reads and writes.
#include "mainwindow.h"

#include "dialogs.h"
#include "exceptions.h"
#include "globals.h"
#include "installsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace quillet {

void TfrmPrincipal::projectComboChanged()
{
    // Loading a folder refills the combos; a change made by that loading is not a new choice.
    if (FLoadingFolder)
        return;
    // The combo is editable, so the text is what counts here, not the index. Settings are saved
    // after the load, when the fields already show the new folder.
    LoadProjectFolder(cxComboBoxProjetos->currentText());
    saveSettings();
}

// Opens the folder's connection list, refills the connection combo from it and, if a last
// connection is recorded, loads that profile into the fields. An empty folder name changes
// nothing.
void TfrmPrincipal::LoadProjectFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    FLoadingFolder = true;
    // Clears the flag on every way out, including an exception from LoadProfile, which the catch
    // below doesn't cover. A flag left set would make projectComboChanged ignore later choices.
    const auto done = qScopeGuard([this] { FLoadingFolder = false; });
    QStringList names;
    bool failed = false;
    try {
        FFolders = profiles::openFolderList(folder);
        names = profiles::readFolderNames(*FFolders);
    } catch (...) {
        // Dropping the list object matters beyond this call: SaveFolderList takes a null FFolders
        // to mean that there is nothing to write to.
        FFolders.reset();
        failed = true;
    }
    advComboBoxFolders->clear();
    if (failed) {
        FBDConfig.reset();
        ResetProfileFields();
        // After a failed load the fields hold defaults, yet the panel stays usable as long as the
        // project combo has an entry.
        pnlBDConfig->setEnabled(cxComboBoxProjetos->count() > 0);
        return;
    }
    advComboBoxFolders->addItems(names);
    if (cxComboBoxProjetos->count() > 0)
        pnlBDConfig->setEnabled(true);
    QString last;
    if (profiles::readLastConnection(*FFolders, last)) {
        cxtextedtNomeCon->setText(last);
        advComboBoxFolders->setEditText(last);
        LoadProfile(last, folder);
    }
}

// Opens the profile and lets readProfile report it key by key; the callback puts each value in its
// control. A key that isn't reported leaves its control as it was.
void TfrmPrincipal::LoadProfile(const QString &name, const QString &folder)
{
    FBDConfig = profiles::openProfile(folder, name);
    advComboBoxFolders->setEditText(name);
    cxtextedtNomeCon->setText(name);
    profiles::readProfile(*FBDConfig, name, [this](profiles::ProfileKey key, const QString &value) {
        switch (key) {
        case profiles::TipoBD: cxComboBoxBD->setCurrentText(value); break;
        case profiles::TipoConex: cxComboBoxRemote->setCurrentText(value); break;
        case profiles::Porta: cxtextedtPorta->setText(value); break;
        case profiles::User: cxtextedtUsr->setText(value); break;
        case profiles::Password: cxtextedtSenha->setText(value); break;
        case profiles::Role: cxtextedtRole->setText(value); break;
        case profiles::Dialect: cxtextedtSQLDialect->setText(value); break;
        case profiles::Host: cxTextHost->setText(value); break;
        case profiles::BD: cxtextedtNomeBD->setText(value); break;
        // Keys without a control on this panel are passed over.
        default: break;
        }
    });
}

// Writes the profile first, then the folder's connection list, then reloads the folder. A failed
// profile write throws before the combo or the list is touched.
void TfrmPrincipal::SaveProfile(const QString &name, const QString &folder)
{
    FBDConfig = profiles::openProfile(folder, name);
    // A profile that was not written stops here: the connection list does
    // not name it, and the handler tells the user.
    if (!profiles::writeProfile(*FBDConfig, name,
                                {cxComboBoxBD->currentText(), cxComboBoxRemote->currentText(),
                                 cxtextedtPorta->text(), cxtextedtUsr->text(), cxtextedtSenha->text(),
                                 cxtextedtRole->text(), cxtextedtSQLDialect->text(), cxTextHost->text(),
                                 cxtextedtNomeBD->text()}))
        throw EFCreateError(FBDConfig->SaveError().isEmpty()
                                ? QStringLiteral("Cannot create file \"%1\"").arg(FBDConfig->FullFileName())
                                : FBDConfig->SaveError());
    // SaveFolderList takes its entries from the combo, so a new name has to be in it beforehand.
    // Adding the first item to an empty combo selects it and replaces the edit text, hence the
    // typed text is kept and put back.
    const QStringList items = comboItems(advComboBoxFolders);
    if (profiles::indexOfName(items, name) < 0) {
        const QString typed = advComboBoxFolders->currentText();
        advComboBoxFolders->addItem(name);
        advComboBoxFolders->setEditText(typed);
    }
    const bool listed = SaveFolderList(name, folder);
    // The list shows what the files hold; a list not written is told.
    LoadProjectFolder(folder);
    if (!listed)
        throw EFCreateError(FFolders->SaveError());
}

// True means that no write failed, not that something was written: an empty name, an empty folder
// or no open list also gives true. False comes only from writeFolderList.
bool TfrmPrincipal::SaveFolderList(const QString &name, const QString &folder)
{
    if (name.isEmpty() || folder.isEmpty() || !FFolders)
        return true;
    const QStringList items = comboItems(advComboBoxFolders);
    return profiles::writeFolderList(*FFolders, items, name);
}

// Puts starting values in the fields for a folder that couldn't be read, and empties the
// connection combo so that it offers no names from the folder before.
void TfrmPrincipal::ResetProfileFields()
{
    cxTextHost->setText(QStringLiteral("localhost"));
    cxtextedtNomeBD->clear();
    cxtextedtNomeCon->clear();
    cxtextedtRole->clear();
    cxtextedtSQLDialect->setText(QStringLiteral("3"));
    cxComboBoxBD->setCurrentText(QStringLiteral("Firebird"));
    cxComboBoxRemote->setCurrentText(QStringLiteral("Local"));
    cxtextedtUsr->setText(QStringLiteral("sysdba"));
    cxtextedtSenha->setText(InstallSettings::defaultAdminPassword());
    advComboBoxFolders->clear();
}

void TfrmPrincipal::cxbtnProcurarPastaProjetoClick()
{
    const QString chosen = ui::chooseFolder(this, QStringLiteral("Projetos"), ProjectsFolder);
    if (chosen.isEmpty())
        return;
    const QStringList items = comboItems(cxComboBoxProjetos);
    int index = profiles::indexOfName(items, chosen);
    if (index < 0) {
        // Adding to an empty combo makes the new item current at once. Signals are blocked so that
        // the handler doesn't load the folder in the middle of this; the block ends with these
        // braces.
        const QSignalBlocker block(cxComboBoxProjetos);
        cxComboBoxProjetos->addItem(chosen);
        index = cxComboBoxProjetos->count() - 1;
    }
    if (cxComboBoxProjetos->count() > 0)
        pnlBDConfig->setEnabled(true);
    // Selecting the item makes the combo's change handler load the folder.
    if (cxComboBoxProjetos->currentIndex() == index &&
        cxComboBoxProjetos->currentText() == cxComboBoxProjetos->itemText(index)) {
        // Reached when the folder is already current, for example when it was just added to an
        // empty combo: index is 0 and currentIndex() is 0 too, so selecting it would signal no
        // change. The load and save are therefore done directly.
        LoadProjectFolder(cxComboBoxProjetos->currentText());
        saveSettings();
    } else {
        cxComboBoxProjetos->setCurrentIndex(index);
        // Typed text can differ from the item while the index is already right; setCurrentIndex
        // then changes nothing, and this line brings the item's text back.
        cxComboBoxProjetos->setEditText(cxComboBoxProjetos->itemText(index));
    }
}

void TfrmPrincipal::lblNaoEditarClick()
{
    const QStringList items = comboItems(advComboBoxFolders);
    const QString text = advComboBoxFolders->currentText();
    // Only a name in the list is loaded; half-typed or new text is left alone.
    if (profiles::indexOfName(items, text) >= 0) {
        LoadProfile(text, cxComboBoxProjetos->currentText());
        saveSettings();
    }
}

// Clears the name, the database and the selected connection. Host, user and the remaining fields
// keep their values as a start for the next profile.
void TfrmPrincipal::cxBtnNovoClick()
{
    cxtextedtNomeCon->clear();
    cxtextedtNomeCon->setFocus();
    cxtextedtNomeBD->clear();
    advComboBoxFolders->setCurrentIndex(-1);
}

} // namespace quillet
