/*
 * Builds the window that shows a running download and fills it from three calls. begin resets the
 * fields and starts the clock, setProgress works out rate and remaining time from that clock, and
 * finish writes the last elapsed time and turns the buttons back on. begin has to come first,
 * since it alone starts the clock the other two read and stores the folder the two open buttons
 * use.
 */
#include "downloaddialog.h"
#include "windowplacement.h"

#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quillet {

namespace {

QLabel *addRow(QFormLayout *form, const char *objectName, const QString &caption)
{
    auto *value = new QLabel;
    value->setObjectName(QString::fromLatin1(objectName));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *label = new QLabel(caption);
    label->setBuddy(value);
    form->addRow(label, value);
    return value;
}

} // namespace

TVersionDownloadDialog::TVersionDownloadDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TVersionDownloadDialog"));
    ui::rememberPlacement(this);
    setWindowTitle(QStringLiteral("Baixando Version UPD Info"));
    auto *layout = new QVBoxLayout(this);
    lblStatus = new QLabel(QStringLiteral("Baixando Version UPD Info"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);
    auto *form = new QFormLayout;
    lblArquivo = addRow(form, "lblArquivo", QStringLiteral("Arquivo :"));
    lblOrigem = addRow(form, "lblOrigem", QStringLiteral("de"));
    lblDestino = addRow(form, "lblDestino", QStringLiteral("para"));
    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    auto *progressLabel = new QLabel(QStringLiteral("Progresso :"));
    progressLabel->setBuddy(pbProgresso);
    form->addRow(progressLabel, pbProgresso);
    lblTaxa = addRow(form, "lblTaxa", QStringLiteral("Taxa de Transferência :"));
    lblEstimado = addRow(form, "lblEstimado", QStringLiteral("Tempo estimado :"));
    lblDecorrido = addRow(form, "lblDecorrido", QStringLiteral("Tempo decorrido:"));
    // The row labels were created without a parent; adding the form to the dialog's layout makes
    // them children of the dialog, which then deletes them.
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnAbrirArquivo = new QPushButton(QStringLiteral("Abrir arquivo"), this);
    btnAbrirArquivo->setObjectName(QStringLiteral("btnAbrirArquivo"));
    btnAbrirPasta = new QPushButton(QStringLiteral("Abrir pasta"), this);
    btnAbrirPasta->setObjectName(QStringLiteral("btnAbrirPasta"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    buttons->addWidget(btnAbrirArquivo);
    buttons->addWidget(btnAbrirPasta);
    buttons->addStretch(1);
    buttons->addWidget(btnFechar);
    layout->addLayout(buttons);
    resize(480, 260);

    connect(btnFechar, &QPushButton::clicked, this, &QDialog::close);
    // m_folder is read at the click, not when connecting, so the folder of the latest begin is
    // used.
    connect(btnAbrirArquivo, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("version.upd"))));
    });
    connect(btnAbrirPasta, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder)); });
}

// Minutes are cut, not rounded: 119 gives "119 seg", 120 gives "2 minutos" and 179 still "2
// minutos". Switching at 120 keeps "1 minutos" from appearing.
QString TVersionDownloadDialog::durationText(qint64 seconds)
{
    if (seconds < 120)
        return QStringLiteral("%1 seg").arg(seconds);
    return QStringLiteral("%1 minutos").arg(seconds / 60);
}

void TVersionDownloadDialog::begin(const QString &source, const QString &targetFolder)
{
    m_folder = targetFolder;
    m_clock.start();
    lblStatus->setText(QStringLiteral("Copiando"));
    lblArquivo->setText(QStringLiteral("version.upd"));
    lblOrigem->setText(source);
    lblDestino->setText(targetFolder);
    pbProgresso->setRange(0, 100);
    pbProgresso->setValue(0);
    lblTaxa->clear();
    lblEstimado->clear();
    lblDecorrido->setText(durationText(0));
    // They stay disabled until finish, so each begin needs a finish, after a failure too.
    for (QPushButton *b : {btnAbrirArquivo, btnAbrirPasta, btnFechar})
        b->setEnabled(false);
}

// The rate is the average since begin, not the current speed. With 3072000 of 6144000 bytes after
// 2000 ms it is 1536000 bytes per second: the bar shows 50, the rate "1500.0 KB/s" and the
// estimate "2 seg".
void TVersionDownloadDialog::setProgress(qint64 done, qint64 total)
{
    // At least 1 ms, as a call right after begin would otherwise divide by zero.
    const qint64 ms = qMax<qint64>(1, m_clock.elapsed());
    const qint64 rate = done * 1000 / ms;
    if (total > 0)
        pbProgresso->setValue(int(done * 100 / total));
    lblTaxa->setText(QStringLiteral("%1 KB/s").arg(rate / 1024.0, 0, 'f', 1));
    lblDecorrido->setText(durationText(ms / 1000));
    // With an unknown total or a rate of 0 the earlier estimate stays on screen; a rate of 0 could
    // not be divided by.
    if (total > 0 && rate > 0)
        lblEstimado->setText(durationText((total - done) / rate));
}

void TVersionDownloadDialog::finish(bool ok, const QString &error)
{
    lblDecorrido->setText(durationText(m_clock.elapsed() / 1000));
    // The last progress call may have come before the end. After a failure the bar stays where it
    // stopped.
    if (ok)
        pbProgresso->setValue(100);
    lblStatus->setText(ok ? QStringLiteral("Completo") : error);
    btnAbrirArquivo->setEnabled(ok);
    btnAbrirPasta->setEnabled(true);
    btnFechar->setEnabled(true);
}

} // namespace quillet
