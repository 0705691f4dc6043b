/*
 * Builds the about dialog in code: three read-only text tabs, a side column with project, version
 * and update button, and a bottom panel that starts hidden. The constructor creates every widget
 * first, then connects the signals and tries to replace the default update notes with those from a
 * file. The project and version setters may be called at any time afterwards; the first also
 * starts or stops the timer that rotates the project name. The update button opens a modal wizard,
 * which gets the version that was set or, without one, the program's own.
 */
#include "sobre.h"

#include "exceptions.h"
#include "accessibility.h"
#include "globals.h"
#include "textfile.h"
#include "updatewizard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The caption doubles as the accessible name, since a text box has no label of its own for a
// screen reader to announce. The tab widget owns the returned box.
QPlainTextEdit *addTextTab(QTabWidget *tabs, const char *objectName, const QString &caption, const QString &text)
{
    auto *memo = new QPlainTextEdit(tabs);
    memo->setObjectName(QString::fromLatin1(objectName));
    memo->setReadOnly(true);
    memo->setPlainText(text);
    memo->setAccessibleName(caption);
    tabs->addTab(memo, caption);
    return memo;
}

// The label is created without a parent; adding it to a grid already installed on a widget gives
// it one. The caption spans both columns, and a null buddy leaves it tied to no widget.
QLabel *addCaption(QGridLayout *grid, int row, const QString &text, QWidget *buddy)
{
    auto *caption = new QLabel(text);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    if (buddy)
        caption->setBuddy(buddy);
    grid->addWidget(caption, row, 0, 1, 2);
    return caption;
}

} // namespace

// The adjacent literals join into one string, so a piece that continues a sentence must end in a
// space, or two words run together. "\n\n" separates the paragraphs.
QString TfrmSobre::letterText()
{
    return QStringLiteral(
        "Olá!\n\n"
        "Obrigado por usar este programa. Ele nasceu para ajudar quem desenvolve sobre bancos de dados "
        "Firebird e InterBase no dia a dia: guardar as conexões dos seus projetos, escrever e executar "
        "scripts, ver o metadados e deixar que o programa escreva o SQL repetitivo por você.\n\n"
        "Sua opinião é muito importante. Se algo não funcionar como você espera, ou se tiver uma ideia "
        "para melhorar o programa, mande uma mensagem pela aba \"Sugestões e afins\" do painel de controle.\n\n"
        "Um aviso: ao atualizar, o programa em execução é encerrado para que os arquivos novos sejam "
        "instalados. Por isso a janela de erro pode aparecer logo depois de uma atualização; basta "
        "fechá-la e abrir o programa de novo.\n\n"
        "Bom trabalho e até a próxima!");
}

QString TfrmSobre::thanksText()
{
    return QStringLiteral(
        "Agradecimentos\n\n"
        "A todos que contribuíram com ideias, correções e mensagens para este programa.\n\n"
        "Aos autores dos componentes livres usados na sua construção: as bibliotecas de janelas, o "
        "editor de SQL, o cliente do Firebird, a biblioteca de transferência de arquivos e de e-mail e a "
        "biblioteca de criptografia.\n\n"
        "Aos amigos que testaram o programa com paciência e apontaram o que faltava.");
}

TfrmSobre::TfrmSobre(QWidget *parent) : TformBasic(parent, QStringLiteral("Sobre"))
{
    auto *layout = new QVBoxLayout(content());
    auto *body = new QHBoxLayout;
    layout->addLayout(body, 1);

    cxPageControl1 = new QTabWidget(content());
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxMemo1 = addTextTab(cxPageControl1, "cxMemo1", QStringLiteral("Sobre"), letterText());
    cxMemo3 = addTextTab(cxPageControl1, "cxMemo3", QStringLiteral("Colaboradores"), thanksText());
    cxMemo2 = addTextTab(cxPageControl1, "cxMemo2", QStringLiteral("Notas Atualização"),
                         QStringLiteral("Será carregado aqui o arquivo com as novidades do aplicativo.\n"
                                        "Isto quando houver uma atualização."));
    body->addWidget(cxPageControl1, 1);

    auto *side = new QWidget(content());
    side->setObjectName(QStringLiteral("pnlDireita"));
    auto *grid = new QGridLayout(side);
    jvbLabelProject = new QLabel(side);
    jvbLabelProject->setObjectName(QStringLiteral("jvbLabelProject"));
    jvbLabelProject->setMinimumWidth(180);
    // Shown until setP_Version is called. The update button never reads this label, so its text
    // does not reach the wizard.
    jvLabelVersao = new QLabel(QStringLiteral("1.0.0.0 Beta"), side);
    jvLabelVersao->setObjectName(QStringLiteral("jvLabelVersao"));
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar"), side);
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    addCaption(grid, 0, QStringLiteral("Projeto:"), jvbLabelProject);
    grid->addWidget(jvbLabelProject, 1, 0, 1, 2);
    addCaption(grid, 2, QStringLiteral("Versão"), jvLabelVersao);
    grid->addWidget(jvLabelVersao, 3, 0, 1, 2);
    addCaption(grid, 4, QStringLiteral("Atualização"), btnAtualizar);
    auto *advice = new QLabel(QStringLiteral("Recomendo salvar seu trabalho antes de atualizar...\r\n"
                                             "Caso isto seja aplicável à este software"),
                              side);
    advice->setObjectName(QStringLiteral("lblRecomendo"));
    advice->setWordWrap(true);
    grid->addWidget(advice, 5, 0, 1, 2);
    grid->addWidget(btnAtualizar, 6, 1);
    // The empty last row takes up the spare height and keeps the rows above it together at the
    // top.
    grid->setRowStretch(7, 1);
    body->addWidget(side);

    pnlBottom = new QWidget(content());
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QHBoxLayout(pnlBottom);
    btnOK = new QPushButton(QStringLiteral("OK"), pnlBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    layout->addWidget(pnlBottom);
    pnlBottom->hide();

    // Only prepared here: setP_Project starts it once there is a name to rotate. At 200 ms the
    // text moves five characters a second.
    m_scroll = new QTimer(this);
    m_scroll->setInterval(200);
    connect(m_scroll, &QTimer::timeout, this, &TfrmSobre::scrollProject);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { btnAtualizarClick(); });

    // FormCreate: client area 750 by 508, first tab, the update notes when present.
    resize(750, 508);
    cxPageControl1->setCurrentIndex(0);
    // No separator is added, so ExeFolder has to end with one.
    const QString notes = ExeFolder + QStringLiteral("Novidades.txt");
    // With an empty ExeFolder the bare file name would be looked up in the current working
    // directory, hence the first test.
    if (!ExeFolder.isEmpty() && QFileInfo(notes).isFile()) {
        try {
            // The file is read completely before setPlainText runs, so a failed read cannot leave
            // the tab half filled.
            cxMemo2->setPlainText(readTextLines(notes).join(u'\n'));
        } catch (const Exception &) {
            // An unreadable file leaves the default lines.
        }
    }
}

void TfrmSobre::setP_Project(const QString &project)
{
    FProject = project;
    // The offset belongs to the previous name; without the reset the new one would start rotating
    // from the middle.
    m_scrollOffset = 0;
    jvbLabelProject->setText(project);
    ui::setMarqueeText(jvbLabelProject, project);
    if (project.isEmpty())
        m_scroll->stop();
    else
        m_scroll->start();
}

void TfrmSobre::scrollProject()
{
    if (FProject.isEmpty())
        return;
    // The three spaces separate the end of the name from its next start. "ABC" becomes six
    // characters long: offset 1 shows "BC   A", offset 5 shows " ABC  ", and the modulo then
    // returns to 0. Adding them also keeps the divisor above zero.
    const QString looped = FProject + QStringLiteral("   ");
    m_scrollOffset = (m_scrollOffset + 1) % looped.size();
    jvbLabelProject->setText(looped.mid(m_scrollOffset) + looped.left(m_scrollOffset));
}

// The stored text is also what btnAtualizarClick hands to the wizard. An empty version blanks the
// label and makes the wizard fall back to AppVersion.
void TfrmSobre::setP_Version(const QString &version)
{
    FVersion = version;
    jvLabelVersao->setText(version);
}

void TfrmSobre::setP_Title(const QString &title)
{
    FTitle = title;
    setWindowTitle(QStringLiteral("Sobre - ") + title);
}

void TfrmSobre::ShowPanel(bool aShow) { pnlBottom->setVisible(aShow); }

void TfrmSobre::btnAtualizarClick()
{
    // The installation root is the folder above the program's bin/.
    const QString root = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    // cleanPath resolves the ".." in the text alone, so /opt/app/bin gives /opt/app. The wizard
    // lives on the stack, which works because exec returns only after it has closed.
    TfrmUpdateWizard wizard(FVersion.isEmpty() ? AppVersion : FVersion, root, AppDataFolder, this);
    wizard.exec();
}

} // namespace quillet
