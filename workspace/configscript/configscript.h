#pragma once
// The direct profile editor: the loaded connection profile shown as the text
// the settings store renders for it, edited freely and written back as it
// stands, without parsing, on "OK".

#include "formbasic.h"

#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace quillet {

class SqlEditor;
class TIniManager;

class TfrmConfigScript : public TformBasic {
    Q_OBJECT
public:
    explicit TfrmConfigScript(QWidget *parent = nullptr);
    ~TfrmConfigScript() override;

    // The project folder and the connection name.
    QString p_Path() const { return FPath; }
    void setP_Path(const QString &path) { FPath = path; }
    QString p_Config() const { return FConfig; }
    void setP_Config(const QString &config) { FConfig = config; }
    bool p_Result() const { return FResult; }

    // Loads the profile and shows its rendered text, blocks folded.
    void GetBody();
    // project folder / connection / connection.ConfigConex
    QString ProfileFileName() const;

    SqlEditor *advMemoScript = nullptr;
    QFrame *pnl1 = nullptr;
    QLabel *pnl1Caption = nullptr;
    QLabel *lblWarning = nullptr;
    QPushButton *cxbtnOK = nullptr;
    QPushButton *cxbtnCancel = nullptr;

private:
    void cxbtnOKClick();

    std::unique_ptr<TIniManager> FBDConfig;
    QString FPath;
    QString FConfig;
    bool FResult = false;
};

} // namespace quillet
