#pragma once
// "Informações sobre atualização disponível": the text of the version file,
// or how to switch the update check on.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace quillet {

class TfrmVersionInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVersionInfo(QWidget *parent = nullptr);
    void setLines(const QStringList &lines);

    QPlainTextEdit *mmoVersionInfo = nullptr;
    QPushButton *cxbtnClose = nullptr;
};

} // namespace quillet
