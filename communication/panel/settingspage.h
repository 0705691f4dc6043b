#pragma once
// The control panel's own page "Configurações": the two update-check
// options (stored by the main window with its settings on "Aceitar") and
// the query connection's driver library for this run only.

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillet {

class LinkLabel;

class TControlPanelSettings : public QWidget {
    Q_OBJECT
public:
    explicit TControlPanelSettings(QWidget *parent = nullptr);

    // "DLL do firebird (dbxfb.dll)": a file dialog whose choice fills edtFBDll.
    void lblFBDllClick();

    QCheckBox *cxcheckboxVIUPDOnCreate = nullptr;
    QCheckBox *cxcheckboxVIUPDShowDialog = nullptr;
    QPushButton *cxbtnAceitar = nullptr;
    LinkLabel *lblFBDll = nullptr;
    QLineEdit *edtFBDll = nullptr;
};

} // namespace quillet
