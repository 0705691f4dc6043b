#pragma once
// The about page: a letter to the user, the thanks, the notes of the last
// update ("Novidades.txt" of the program's folder), the project and version,
// and "Atualizar", which runs the update wizard.

#include "formbasic.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace quillet {

class TfrmSobre : public TformBasic {
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget *parent = nullptr);

    const QString &p_Project() const { return FProject; }
    void setP_Project(const QString &project);
    const QString &p_Version() const { return FVersion; }
    void setP_Version(const QString &version);
    const QString &p_Title() const { return FTitle; }
    void setP_Title(const QString &title);

    // Shows or hides the bottom panel with "OK".
    void ShowPanel(bool aShow);
    // Runs the update wizard.
    void btnAtualizarClick();

    QTabWidget *cxPageControl1 = nullptr;
    QPlainTextEdit *cxMemo1 = nullptr; // "Sobre"
    QPlainTextEdit *cxMemo3 = nullptr; // "Colaboradores"
    QPlainTextEdit *cxMemo2 = nullptr; // "Notas Atualização"
    QLabel *jvbLabelProject = nullptr;
    QLabel *jvLabelVersao = nullptr;
    QPushButton *btnAtualizar = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnOK = nullptr;

    // The text the scrolling project label starts from.
    static QString letterText();
    static QString thanksText();

private:
    void scrollProject();

    QString FProject;
    QString FVersion;
    QString FTitle;
    QTimer *m_scroll = nullptr;
    int m_scrollOffset = 0;
};

} // namespace quillet
