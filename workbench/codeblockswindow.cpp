/*
 * Lets the user write, view and delete script templates. ListLoad copies the blocks from the
 * borrowed store into m_blocks, the buttons and the list change only that copy, and ListWrite
 * sends all of it back. Row i of cxlstBoxLista always stands for m_blocks[i], so code that adds or
 * removes on one side must do the same on the other. The owner sets p_CodeBlocks first and then
 * calls Inicializar, since the constructor loads nothing.
 */
#include "codeblockswindow.h"

#include "codeblocks.h"
#include "errorreport.h"
#include "inimanager.h"
#include "sqleditor.h"
#include "widgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillet {

using workbench::newButton;

TfrmCodeBlocks::TfrmCodeBlocks(QWidget *parent) : TformBasic(parent, QStringLiteral("Code Blocks"))
{
    setObjectName(QStringLiteral("frmCodeBlocks"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(Qt::Horizontal, content());

    cxPageControlSCSCNOTE = new QTabWidget(split);
    cxPageControlSCSCNOTE->setObjectName(QStringLiteral("cxPageControlSCSCNOTE"));
    auto *script = new QWidget(cxPageControlSCSCNOTE);
    auto *sl = new QVBoxLayout(script);
    sl->setContentsMargins(2, 2, 2, 2);
    auto *row = new QHBoxLayout;
    lblTitle = new QLabel(QStringLiteral("Titulo do código"), script);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    cxTextEditTitle = new QLineEdit(script);
    cxTextEditTitle->setObjectName(QStringLiteral("cxTextEditTitle"));
    cxTextEditTitle->setPlaceholderText(QStringLiteral("Titulo do script"));
    lblTitle->setBuddy(cxTextEditTitle);
    cxBtnAdd = newButton(script, "cxBtnAdd", QStringLiteral("Adicionar"));
    cxBtnNovo = newButton(script, "cxBtnNovo", QStringLiteral("Novo"));
    row->addWidget(lblTitle);
    row->addWidget(cxTextEditTitle, 1);
    row->addWidget(cxBtnAdd);
    row->addWidget(cxBtnNovo);
    sl->addLayout(row);
    advMemoProcTrig = workbench::newSqlEditor(script, "advMemoProcTrig");
    // The editor starts with fifty empty lines.
    advMemoProcTrig->setTextLines(QStringList(50, QString()));
    sl->addWidget(advMemoProcTrig, 1);
    cxPageControlSCSCNOTE->addTab(script, QStringLiteral("Script"));

    cxlstBoxLista = new QListWidget(cxPageControlSCSCNOTE);
    cxlstBoxLista->setObjectName(QStringLiteral("cxlstBoxLista"));
    // With this policy the list's own actions form its context menu, so adding actDeleteBlock
    // below is enough to offer it on a right click.
    cxlstBoxLista->setContextMenuPolicy(Qt::ActionsContextMenu);
    actDeleteBlock = new QAction(QStringLiteral("Apagar Item selecionado"), cxlstBoxLista);
    actDeleteBlock->setObjectName(QStringLiteral("actDeleteBlock"));
    cxlstBoxLista->addAction(actDeleteBlock);
    cxPageControlSCSCNOTE->addTab(cxlstBoxLista, QStringLiteral("Visualizar"));

    auto *viewer = new QWidget(split);
    auto *vl = new QVBoxLayout(viewer);
    vl->setContentsMargins(2, 2, 2, 2);
    pnlTitle = new QLabel(viewer);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setFrameShape(QFrame::StyledPanel);
    pnlTitle->setAlignment(Qt::AlignCenter);
    advmemoView = workbench::newSqlEditor(viewer, "advmemoView");
    advmemoView->setReadOnly(true);
    pnlTitle->setBuddy(advmemoView);
    vl->addWidget(pnlTitle);
    vl->addWidget(advmemoView, 1);
    split->addWidget(cxPageControlSCSCNOTE);
    split->addWidget(viewer);
    // Starting widths for the tabs and the viewer, in the order they were added to the splitter.
    split->setSizes({420, 360});
    layout->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cxBtnCancel = newButton(content(), "cxBtnCancel", QStringLiteral("Cancelar"));
    cxBtnOK = newButton(content(), "cxBtnOK", QStringLiteral("Fechar"));
    cxBtnGrava = newButton(content(), "cxBtnGrava", QStringLiteral("Gravar agora"));
    buttons->addWidget(cxBtnCancel);
    buttons->addWidget(cxBtnOK);
    buttons->addWidget(cxBtnGrava);
    layout->addLayout(buttons);

    connect(cxBtnAdd, &QPushButton::clicked, this, &TfrmCodeBlocks::add);
    connect(cxBtnNovo, &QPushButton::clicked, this, &TfrmCodeBlocks::newBlock);
    connect(cxlstBoxLista, &QListWidget::itemClicked, this, &TfrmCodeBlocks::showSelected);
    connect(actDeleteBlock, &QAction::triggered, this, &TfrmCodeBlocks::deleteSelected);
    // The result of ListWrite is dropped here: the window stays open either way, and ListWrite
    // reports a failure itself.
    connect(cxBtnGrava, &QPushButton::clicked, this, &TfrmCodeBlocks::ListWrite);
    // A list that was not written keeps the window open with every block.
    connect(cxBtnOK, &QPushButton::clicked, this, [this] {
        if (ListWrite())
            accept();
    });
    // Closes without writing, so changes since the last write are lost, but blocks already written
    // with cxBtnGrava stay in the file.
    connect(cxBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(820, 560);
    setP_Position(Qt::ApplicationModal);
}

// The blocks are freed by their unique_ptrs; p_CodeBlocks is not deleted, as it is only borrowed.
TfrmCodeBlocks::~TfrmCodeBlocks() = default;

void TfrmCodeBlocks::Inicializar() { ListLoad(); }

void TfrmCodeBlocks::ListLoad()
{
    // Both sides are emptied before the null check, so without a store the window shows an empty
    // list and not old rows. A second call drops blocks that were added but not written.
    cxlstBoxLista->clear();
    m_blocks.clear();
    if (!p_CodeBlocks)
        return;
    // Uses readCodeBlocks and not CodeBlocksLoad, whose added title lines would be saved into the
    // scripts by the next ListWrite.
    for (const workbench::CodeBlock &b : workbench::readCodeBlocks(*p_CodeBlocks)) {
        auto s = std::make_unique<TScripts>();
        s->setP_Title(b.title);
        s->setP_Script(b.lines);
        cxlstBoxLista->addItem(b.title);
        m_blocks.push_back(std::move(s));
    }
}

bool TfrmCodeBlocks::ListWrite()
{
    // Having no store counts as success, so that cxBtnOK can still close the window.
    if (!p_CodeBlocks)
        return true;
    QList<workbench::CodeBlock> list;
    for (const auto &s : m_blocks)
        list.append({s->p_Title(), s->p_Script()});
    // Writes the full list each time, not just the changes. On failure m_blocks is untouched, so
    // the user can try again.
    if (workbench::writeCodeBlocks(*p_CodeBlocks, list))
        return true;
    ui::reportSaveFailure(this, p_CodeBlocks->FullFileName(), p_CodeBlocks->SaveError());
    return false;
}

void TfrmCodeBlocks::add()
{
    // Takes a copy of the title and the script; the edits keep their text, and later typing
    // doesn't change the block added. The new block goes to the end of both lists and reaches the
    // file only through ListWrite.
    auto s = std::make_unique<TScripts>();
    s->setP_Title(cxTextEditTitle->text());
    s->setP_Script(advMemoProcTrig->textLines());
    cxlstBoxLista->addItem(s->p_Title());
    m_blocks.push_back(std::move(s));
}

void TfrmCodeBlocks::newBlock()
{
    // Only resets the edits for the next block; the list gets nothing until add runs.
    cxTextEditTitle->clear();
    cxTextEditTitle->setFocus();
    advMemoProcTrig->setTextLines({QStringLiteral("/*Novo*/")});
}

void TfrmCodeBlocks::showSelected()
{
    // currentRow is -1 when the list has no current item, and the upper bound guards the index
    // into m_blocks.
    const int row = cxlstBoxLista->currentRow();
    if (row < 0 || row >= int(m_blocks.size()))
        return;
    advmemoView->clear();
    pnlTitle->setText(m_blocks[size_t(row)]->p_Title());
    advmemoView->setTextLines(m_blocks[size_t(row)]->p_Script());
}

void TfrmCodeBlocks::deleteSelected()
{
    const int row = cxlstBoxLista->currentRow();
    if (row < 0 || row >= int(m_blocks.size()))
        return;
    // takeItem removes the row but hands the item to the caller, hence the delete. Erasing the
    // same position keeps the two lists in step: with three blocks, deleting row 1 moves the third
    // to row 1 in both.
    delete cxlstBoxLista->takeItem(row);
    m_blocks.erase(m_blocks.begin() + row);
}

} // namespace quillet
