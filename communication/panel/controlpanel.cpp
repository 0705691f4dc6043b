/*
 * Builds the tabbed panel with its OK row and maps short page names to tab indexes. Only the first
 * page gets its content here, from the settings widget; the other four are bare named containers.
 * The panel holds no settings logic: OK closes the window with an accepted result, while "Aceitar"
 * is passed on as a signal for the owner to act on. The order in which the tabs are added is
 * shared knowledge between the constructor and ShowPage.
 */
#include "controlpanel.h"

#include "linklabel.h"
#include "settingspage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The page is created without a layout, so whoever docks a window into it has to place that
// window.
QWidget *addPage(QTabWidget *tabs, const char *objectName, const QString &caption)
{
    auto *page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(objectName));
    tabs->addTab(page, caption);
    return page;
}

} // namespace

TfrmControlPanel::TfrmControlPanel(QWidget *parent) : TformBasic(parent, QStringLiteral("Orvan - Painel de controle"))
{
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    cxPageControl1 = new QTabWidget(content());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    tsConfiguracoes = new TControlPanelSettings(cxPageControl1);
    cxPageControl1->addTab(tsConfiguracoes, QStringLiteral("Configurações"));
    tsSobre = addPage(cxPageControl1, "tsSobre", QStringLiteral("Sobre e Atualizações"));
    tsSMTP = addPage(cxPageControl1, "tsSMTP", QStringLiteral("SMTP Config"));
    tsiNet = addPage(cxPageControl1, "tsiNet", QStringLiteral("iNet Conection Info"));
    tsSugestoes = addPage(cxPageControl1, "tsSugestoes", QStringLiteral("Sugestões e afins"));
    layout->addWidget(cxPageControl1, 1);

    // These are second pointers to controls the settings page owns, so they can be taken only
    // after that page exists and must not outlive it.
    cxcheckboxVIUPDOnCreate = tsConfiguracoes->cxcheckboxVIUPDOnCreate;
    cxcheckboxVIUPDShowDialog = tsConfiguracoes->cxcheckboxVIUPDShowDialog;
    cxbtnAceitar = tsConfiguracoes->cxbtnAceitar;
    lblFBDll = tsConfiguracoes->lblFBDll;
    edtFBDll = tsConfiguracoes->edtFBDll;

    pnlBottom = new QWidget(content());
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QHBoxLayout(pnlBottom);
    cxbtnOK = new QPushButton(QStringLiteral("OK"), pnlBottom);
    cxbtnOK->setObjectName(QStringLiteral("cxbtnOK"));
    bottom->addStretch(1);
    bottom->addWidget(cxbtnOK);
    layout->addWidget(pnlBottom);

    // Client area 845 by 610.
    resize(845, 610);
    connect(cxbtnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Signal to signal: the click is forwarded without its checked argument, and the panel stays
    // open.
    connect(cxbtnAceitar, &QPushButton::clicked, this, &TfrmControlPanel::aceitarClicked);
}

void TfrmControlPanel::ShowPage(const QString &aPage)
{
    // The numbers are the tab positions from the constructor, so moving a tab means changing them
    // here too. For example, "Suja" selects index 4, the tab captioned "Sugestões e afins".
    static const QList<QPair<QString, int>> pages = {{QStringLiteral("Configurações"), 0},
                                                     {QStringLiteral("Sobre"), 1},
                                                     {QStringLiteral("SMTP"), 2},
                                                     {QStringLiteral("iNet"), 3},
                                                     {QStringLiteral("Suja"), 4}};
    for (const auto &page : pages)
        if (page.first == aPage) {
            cxPageControl1->setCurrentIndex(page.second);
            return;
        }
}

} // namespace quillet
