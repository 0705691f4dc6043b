#pragma once
// The control panel: one modal window whose pages gather the program's
// settings and services. The opener docks the about window and the three
// communication windows into their pages once and then only shows and hides
// the panel.

#include "formbasic.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quillet {

class LinkLabel;
class TControlPanelSettings;

class TfrmControlPanel : public TformBasic {
    Q_OBJECT
public:
    explicit TfrmControlPanel(QWidget *parent = nullptr);

    // Brings a page to the front by its short name ("Configurações",
    // "Sobre", "SMTP", "iNet", "Suja"), compared exactly; any other text
    // changes nothing.
    void ShowPage(const QString &aPage);

    QTabWidget *cxPageControl1 = nullptr;
    // The pages, in order.
    TControlPanelSettings *tsConfiguracoes = nullptr;
    QWidget *tsSobre = nullptr;
    QWidget *tsSMTP = nullptr;
    QWidget *tsiNet = nullptr;
    QWidget *tsSugestoes = nullptr;

    // The settings page's controls.
    QCheckBox *cxcheckboxVIUPDOnCreate = nullptr;
    QCheckBox *cxcheckboxVIUPDShowDialog = nullptr;
    QPushButton *cxbtnAceitar = nullptr;
    LinkLabel *lblFBDll = nullptr;
    QLineEdit *edtFBDll = nullptr;

    QWidget *pnlBottom = nullptr;
    QPushButton *cxbtnOK = nullptr;

signals:
    // "Aceitar": the opener stores the options with its settings.
    void aceitarClicked();
};

} // namespace quillet
