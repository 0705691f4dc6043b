/*
 * Builds a window around one text editor and carries a connection profile's text from its file to
 * that editor and back. The folder and the connection name must be set first, because loading and
 * saving both derive the file's path from them; GetBody then fills the editor. OK writes the text
 * over the file and accepts, while Cancelar rejects and leaves the file alone. The result flag
 * starts false and turns true only after a write that did not throw.
 */
#include "configscript.h"

#include "exceptions.h"
#include "frametop.h"
#include "inimanager.h"
#include "myexception.h"
#include "profiles.h"
#include "sqleditor.h"
#include "taggedlexer.h"
#include "textfile.h"
#include "textroutines.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

namespace {
const QString kSep = QStringLiteral("/");
}

TfrmConfigScript::TfrmConfigScript(QWidget *parent)
    : TformBasic(parent, QStringLiteral("Orvan - Editar diretamente"))
{
    setObjectName(QStringLiteral("frmConfigScript"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    advMemoScript = new SqlEditor(content());
    advMemoScript->setObjectName(QStringLiteral("advMemoScript"));
    advMemoScript->setLexer(new TaggedSettingsLexer(advMemoScript));
    layout->addWidget(advMemoScript, 1);

    pnl1 = new QFrame(content());
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFrameShape(QFrame::StyledPanel);
    auto *panel = new QVBoxLayout(pnl1);
    pnl1Caption = new QLabel(
        QStringLiteral("Editar diretamente deve ser cuidadoso para não ferir a sintaxe do código"), pnl1);
    pnl1Caption->setObjectName(QStringLiteral("pnl1Caption"));
    pnl1Caption->setAlignment(Qt::AlignCenter);
    panel->addWidget(pnl1Caption);
    // Made without a parent: addLayout below hands it to the panel's layout, which then owns it.
    auto *row = new QHBoxLayout;
    lblWarning = new QLabel(QStringLiteral("Não mude o nome da nas tags... só edite o conteúdo"), pnl1);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    QFont bold = lblWarning->font();
    bold.setBold(true);
    lblWarning->setFont(bold);
    cxbtnOK = new QPushButton(QStringLiteral("OK"), pnl1);
    cxbtnOK->setObjectName(QStringLiteral("cxbtnOK"));
    cxbtnCancel = new QPushButton(QStringLiteral("Cancelar"), pnl1);
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    row->addWidget(lblWarning, 1);
    row->addWidget(cxbtnOK);
    row->addWidget(cxbtnCancel);
    panel->addLayout(row);
    layout->addWidget(pnl1);

    connect(cxbtnOK, &QPushButton::clicked, this, &TfrmConfigScript::cxbtnOKClick);
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] {
        FResult = false;
        reject();
    });

    // FormCreate
    setP_Width(734);
    setP_Height(558);
    setP_Position(Qt::WindowModal);
    FResult = false;
    advMemoScript->clear();
}

// Defined here because the header only forward declares TIniManager, and deleting it through the
// unique_ptr needs the complete type.
TfrmConfigScript::~TfrmConfigScript() = default;

QString TfrmConfigScript::ProfileFileName() const
{
    return profiles::connectionFolder(FPath, FConfig) + kSep + FConfig + profiles::profileExtension();
}

void TfrmConfigScript::GetBody()
{
    // Drops the store of an earlier load first, so a constructor that throws below leaves the
    // pointer null rather than on old data.
    FBDConfig.reset();
    QStringList lines;
    try {
        FBDConfig = std::make_unique<TIniManager>(profiles::connectionFolder(FPath, FConfig), FConfig,
                                                  profiles::profileExtension());
        FBDConfig->GetBody(profiles::profileDescription(), toNone, toNone);
        // The last step of the try block: if anything before it throws, lines is still empty and
        // the fallback below starts clean.
        lines = FBDConfig->p_Body();
    } catch (const Exception &e) {
        // A value the store cannot convert stops its reading; show the file as
        // it is instead, so this editor can still repair it.
        try {
            Reporter().SetiLogString(QStringLiteral("Editar diretamente: ") + e.message());
        } catch (const Exception &) {
            // Without a log the editor still opens.
        }
        // With no file on disk either, lines stays empty and the editor is simply cleared of any
        // earlier text.
        if (QFile::exists(ProfileFileName()))
            lines = readTextLines(ProfileFileName());
    }
    advMemoScript->setTextLines(lines);
    advMemoScript->foldAllBlocks(true);
}

void TfrmConfigScript::cxbtnOKClick()
{
    // Written as typed; a failed write raises to the exception handler and the
    // window stays open with the text. The profile holds the enciphered
    // password: owner-only, like every profile save.
    profiles::restrictConnectionFolder(FPath, FConfig);
    writeTextLines(ProfileFileName(), advMemoScript->textLines(), TextEncoding::Windows1252,
                   FileAccess::OwnerOnly);
    // Set only after the write, so that an exception skips both this and the accept.
    FResult = true;
    accept();
}

} // namespace quillet
