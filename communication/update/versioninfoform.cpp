/*
 * Shows a list of text lines in a read-only box with a close button; the text is handed in through
 * setLines() and replaced as a whole by each call.
 */
#include "versioninfoform.h"
#include "windowplacement.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {

TfrmVersionInfo::TfrmVersionInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVersionInfo"));
    ui::rememberPlacement(this);
    setWindowTitle(QStringLiteral("Informações sobre atualização disponível"));
    auto *layout = new QVBoxLayout(this);
    mmoVersionInfo = new QPlainTextEdit(this);
    mmoVersionInfo->setObjectName(QStringLiteral("mmoVersionInfo"));
    mmoVersionInfo->setReadOnly(true);
    mmoVersionInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoVersionInfo->setAccessibleName(windowTitle());
    layout->addWidget(mmoVersionInfo, 1);
    auto *bottom = new QHBoxLayout;
    cxbtnClose = new QPushButton(QStringLiteral("Fechar"), this);
    cxbtnClose->setObjectName(QStringLiteral("cxbtnClose"));
    bottom->addStretch(1);
    bottom->addWidget(cxbtnClose);
    layout->addLayout(bottom);
    resize(537, 252);
    // Closing by the button ends the dialog as accepted, whereas Escape rejects it as in any
    // QDialog.
    connect(cxbtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// An empty list leaves the box empty; empty entries stay visible as blank lines between
// paragraphs.
void TfrmVersionInfo::setLines(const QStringList &lines) { mmoVersionInfo->setPlainText(lines.join(u'\n')); }

} // namespace quillet
