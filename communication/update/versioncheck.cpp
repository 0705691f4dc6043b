/*
 * Fetches the version file on a worker thread and turns its lines into the texts of the update
 * label and the information dialog. The worker writes into a shared result, which VersionCheck
 * takes over on its own thread before finished() goes out. The lines that readVersionFile() gives
 * feed versionLabelText(), and the wording of that label later tells versionInfoLines() what to
 * show.
 */
#include "versioncheck.h"

#include "downloaddialog.h"
#include "mailtransport.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace quillet::update {

namespace {
// A version file is a few lines; anything larger is not one.
const qint64 kMaxVersionFile = 256 * 1024;
// The longest text the update label shows.
const qsizetype kMaxLabelText = 120;
} // namespace

QString versionFileName() { return QStringLiteral("version.upd"); }

QStringList readVersionFile(const QString &folder)
{
    // A file larger than any download of it could be is not read at all.
    QFile file(QDir(folder).filePath(versionFileName()));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than the limit is asked for, so that a file of exactly 262144 bytes still
    // passes while one of 262145 is recognised as too large and gives no lines.
    const QByteArray bytes = file.read(kMaxVersionFile + 1);
    if (bytes.size() > kMaxVersionFile)
        return {};
    // Made elsewhere: UTF-8 when its bytes are, else Windows-1252.
    return splitLines(decodeText(bytes, nullptr, Utf8Detection::On));
}

QString versionLabelText(const QStringList &lines, const QString &appVersion, const QString &formText)
{
    if (lines.isEmpty())
        return formText;
    const QString version = lines.first();
    // Plain text equality, without any ordering of versions: a trailing space or an older number
    // also counts as an available update.
    if (version == appVersion)
        return QStringLiteral("Você está atualizado.");
    const QString prefix = QStringLiteral("Versão disponível para UPDATE: ");
    // The label holds one short line whatever the file's first line holds.
    QString shown = version;
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = u' ';
    // The prefix takes 31 of the 120 characters, which leaves 89. A first line of 100 is cut to 88
    // and the ellipsis brings it back to 89.
    const qsizetype room = kMaxLabelText - prefix.size();
    if (shown.size() > room) {
        qsizetype cut = room - 1;
        // A cut between the two halves of a surrogate pair would leave a broken character, so the
        // whole pair goes.
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    return prefix + shown;
}

bool versionInfoLines(const QString &labelText, const QStringList &fileLines, QStringList *lines)
{
    // The label's wording is the only state consulted: "disponível" below matches the prefix made
    // by versionLabelText(), so a change of wording there must be made here too.
    if (labelText.contains(QLatin1String("desativada"))) {
        *lines = {QStringLiteral("Para ativar acesse o painel de controle do aplicativo."),
                  QStringLiteral("Aba Configurações."),
                  QStringLiteral("Marque as opções que você quer para a verificação."),
                  QString(),
                  QStringLiteral("A inicialização do aplicativo ficará um pouco mais lenta, mas"),
                  QStringLiteral("Você saberá se está atualizado sempre que iniciar o aplicativo."),
                  QString(),
                  QStringLiteral("Deixei desabilitada por padrão para não prejudicar a performance"),
                  QStringLiteral("da inicialização"),
                  QString(),
                  QStringLiteral("Abraços"),
                  QStringLiteral("Bexo")};
        return true;
    }
    if (labelText.contains(QStringLiteral("disponível"))) {
        *lines = fileLines;
        return true;
    }
    return false;
}

VersionCheck::VersionCheck(QWidget *dialogParent) : QObject(dialogParent), m_parent(dialogParent)
{
    // The transfer library's global set-up is not thread-safe: here, before any worker.
    mail::initialiseLibrary();
}

VersionCheck::~VersionCheck()
{
    // The worker uses this object and m_cancel, so it must have ended before the members go.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

TVersionDownloadDialog *VersionCheck::dialog() const { return m_dialog; }

bool VersionCheck::running() const { return m_thread && !m_thread->isFinished(); }

void VersionCheck::start(const QString &folder, bool showDialog)
{
    if (running())
        return;
    delete m_thread;
    m_thread = nullptr;
    m_cancel = false;
    const FtpServer server = updateServer();
    const QString target = QDir(folder).filePath(versionFileName());
    if (showDialog) {
        if (!m_dialog)
            m_dialog = new TVersionDownloadDialog(m_parent);
        m_dialog->begin(remoteUrl(server, versionFileName()), folder);
        m_dialog->show();
        // The dialog is reused by later starts; a second connection would deliver every progress
        // step twice.
        connect(this, &VersionCheck::progress, m_dialog, &TVersionDownloadDialog::setProgress,
                Qt::UniqueConnection);
    }
    auto result = std::make_shared<FetchResult>();
    m_thread = QThread::create([this, server, target, result] {
        *result = fetchFile(
            server, versionFileName(), target,
            [this](qint64 done, qint64 total) {
                // The callback runs on the worker; queuing the call moves the signal to this
                // object's thread.
                QMetaObject::invokeMethod(this, [this, done, total] { emit progress(done, total); },
                                          Qt::QueuedConnection);
            },
            &m_cancel, kMaxVersionFile);
    });
    // With this object as context the handler runs on its thread, after the worker's last write to
    // the result. Result and count are stored before finished(), so a listener can read both.
    connect(m_thread, &QThread::finished, this, [this, result] {
        m_result = *result;
        ++m_completed;
        if (m_dialog && m_dialog->isVisible())
            m_dialog->finish(m_result.ok, m_result.error);
        emit finished(m_result.ok);
    });
    m_thread->start();
}

} // namespace quillet::update
