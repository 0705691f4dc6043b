/*
 * Lays out the settings page and lets the user pick the driver library from a file dialog. The
 * check boxes and the "Aceitar" button have no handlers here; the page only holds their state for
 * its owner to read. The one action it handles itself is a click on the library label, which leads
 * to the dialog and then to the edit field.
 */
#include "settingspage.h"

#include "dialogs.h"
#include "linklabel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

TControlPanelSettings::TControlPanelSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlConfiguracoes"));
    auto *layout = new QVBoxLayout(this);

    auto *updates = new QGroupBox(QStringLiteral("Atualizações"), this);
    auto *updatesLayout = new QVBoxLayout(updates);
    cxcheckboxVIUPDOnCreate =
        new QCheckBox(QStringLiteral("Verificar se há atualizações ao inicializar o aplicativo"), updates);
    cxcheckboxVIUPDOnCreate->setObjectName(QStringLiteral("cxcheckboxVIUPDOnCreate"));
    cxcheckboxVIUPDShowDialog = new QCheckBox(QStringLiteral("Mostrar diálogo de download de Version UPD"), updates);
    cxcheckboxVIUPDShowDialog->setObjectName(QStringLiteral("cxcheckboxVIUPDShowDialog"));
    updatesLayout->addWidget(cxcheckboxVIUPDOnCreate);
    updatesLayout->addWidget(cxcheckboxVIUPDShowDialog);
    layout->addWidget(updates);

    auto *driver = new QGroupBox(QStringLiteral("Conexão de consultas"), this);
    auto *driverLayout = new QGridLayout(driver);
    lblFBDll = new LinkLabel(QStringLiteral("lblFBDll"), QStringLiteral("DLL do firebird (dbxfb.dll)"), driver);
    edtFBDll = new QLineEdit(driver);
    edtFBDll->setObjectName(QStringLiteral("edtFBDll"));
    edtFBDll->setPlaceholderText(QStringLiteral("Vazio"));
    edtFBDll->setToolTip(QStringLiteral("Vazio"));
    // The buddy ties the label to the field for keyboard mnemonics and accessibility.
    lblFBDll->setBuddy(edtFBDll);
    driverLayout->addWidget(lblFBDll, 0, 0);
    driverLayout->addWidget(edtFBDll, 0, 1);
    driverLayout->setColumnStretch(1, 1);
    layout->addWidget(driver);
    // The stretch takes the spare height, which keeps the groups at the top and the button row at
    // the bottom.
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    cxbtnAceitar = new QPushButton(QStringLiteral("Aceitar"), this);
    cxbtnAceitar->setObjectName(QStringLiteral("cxbtnAceitar"));
    buttons->addStretch(1);
    buttons->addWidget(cxbtnAceitar);
    layout->addLayout(buttons);

    connect(lblFBDll, &LinkLabel::clicked, this, [this] { lblFBDllClick(); });
}

void TControlPanelSettings::lblFBDllClick()
{
    // The dialog starts in the folder of the current entry: "/opt/fb/dbxfb.so" gives "/opt/fb",
    // and a bare file name gives ".". An empty field passes an empty start folder.
    const QString start = edtFBDll->text().isEmpty() ? QString() : QFileInfo(edtFBDll->text()).path();
    const QString chosen = ui::chooseOpenFile(this, QStringLiteral("DLL do firebird (dbxfb.dll)"), start,
                                              QStringLiteral("Bibliotecas|*.so;*.so.*;*.dll|Todos|*"));
    // An empty answer means nothing was chosen, so the earlier entry stays.
    if (!chosen.isEmpty())
        edtFBDll->setText(chosen);
}

} // namespace quillet
