#pragma once
// The code-blocks window: adds, views and deletes the user's code blocks and
// writes them back to the store the workbench lends it.

#include "formbasic.h"

#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace quillet {

class SqlEditor;
class TIniManager;

// One code block of the window's list.
class TScripts {
public:
    QString p_Title() const { return FTitle; }
    void setP_Title(const QString &title) { FTitle = title; }
    const QStringList &p_Script() const { return FScript; }
    void setP_Script(const QStringList &lines) { FScript = lines; }

private:
    QString FTitle;
    QStringList FScript;
};

class TfrmCodeBlocks : public TformBasic {
    Q_OBJECT
public:
    explicit TfrmCodeBlocks(QWidget *parent = nullptr);
    ~TfrmCodeBlocks() override;

    // The store borrowed from the workbench while the window shows.
    TIniManager *p_CodeBlocks = nullptr;

    void Inicializar();
    void ListLoad();
    // False, with the user told why, when the file was not written.
    bool ListWrite();
    // The blocks of the list, in order.
    const std::vector<std::unique_ptr<TScripts>> &blocks() const { return m_blocks; }

    QTabWidget *cxPageControlSCSCNOTE = nullptr;
    QLabel *lblTitle = nullptr;
    QLineEdit *cxTextEditTitle = nullptr;
    QPushButton *cxBtnAdd = nullptr;
    QPushButton *cxBtnNovo = nullptr;
    SqlEditor *advMemoProcTrig = nullptr;
    QListWidget *cxlstBoxLista = nullptr;
    QAction *actDeleteBlock = nullptr; // "Apagar Item selecionado"
    QLabel *pnlTitle = nullptr;
    SqlEditor *advmemoView = nullptr;
    QPushButton *cxBtnCancel = nullptr;
    QPushButton *cxBtnOK = nullptr;
    QPushButton *cxBtnGrava = nullptr;

private:
    void add();
    void newBlock();
    void showSelected();
    void deleteSelected();

    std::vector<std::unique_ptr<TScripts>> m_blocks;
};

} // namespace quillet
