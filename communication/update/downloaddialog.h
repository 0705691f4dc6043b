#pragma once
// The progress dialog of the version download: file, source and target,
// progress, rate, estimated and elapsed time. It has no cancel button; once
// the download ended it says "Completo" (or why it failed) and offers
// "Abrir arquivo", "Abrir pasta" and "Fechar".

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillet {

class TVersionDownloadDialog : public QDialog {
    Q_OBJECT
public:
    explicit TVersionDownloadDialog(QWidget *parent = nullptr);

    void begin(const QString &source, const QString &targetFolder);
    void setProgress(qint64 done, qint64 total);
    void finish(bool ok, const QString &error);
    // "12 seg" or "2 minutos".
    static QString durationText(qint64 seconds);

    QLabel *lblArquivo = nullptr;
    QLabel *lblOrigem = nullptr;
    QLabel *lblDestino = nullptr;
    QProgressBar *pbProgresso = nullptr;
    QLabel *lblTaxa = nullptr;
    QLabel *lblEstimado = nullptr;
    QLabel *lblDecorrido = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *btnAbrirArquivo = nullptr;
    QPushButton *btnAbrirPasta = nullptr;
    QPushButton *btnFechar = nullptr;

private:
    QString m_folder;
    QElapsedTimer m_clock;
};

} // namespace quillet
