#pragma once
// The progress splash: a borderless picture window with an information list
// (newest line first), an icon and a welcome picture, a progress bar in its
// title bar and an optional play control. TfrmSplashFB adds the database logos
// and a "Fechar" button.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quillet {

class GradientBar;

enum TButtonsControl { btcPlaying, btcStoped, btcPaused };

class TformSplash : public QWidget {
    Q_OBJECT
public:
    explicit TformSplash(QWidget *parent = nullptr);

    void ShowButtons(bool show);
    void ShowIcon(bool show);
    void ShowInfo(bool show);
    void ShowProgress(bool show);
    void ShowWelcome(bool show);
    // A picture that cannot be loaded leaves the old icon.
    void ChangeIcon(const QString &fileName);
    // Raises EFOpenError when the picture cannot be loaded.
    void ChangeWelcome(const QString &fileName);
    void AddInfo(const QString &text);
    void IncProgress(int value);
    void ChangeWorkInfo(const QString &text);
    void DoPlay(TButtonsControl state);
    void DoPause();
    TButtonsControl p_PlayStatus() const { return FButtonsControl; }
    // The information list, newest first.
    QStringList infoLines() const;

    QLabel *SplashlblProject = nullptr;
    QLabel *SplashlblVersao = nullptr;
    QPlainTextEdit *SplashMemo = nullptr;
    QLabel *SplashIcone = nullptr;
    QLabel *SplashWelcome = nullptr;
    QLabel *SplashPlayStatus = nullptr;
    QPushButton *cxbtnPause = nullptr;
    QPushButton *cxbtnStop = nullptr;
    GradientBar *SplashTitulo = nullptr;
    QProgressBar *SplashProgress = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pausePlayClicked();
    void stopClicked();

    TButtonsControl FButtonsControl = btcPlaying;
    QStringList m_info;
    QPoint m_dragOffset;
};

class TfrmSplashFB : public TformSplash {
    Q_OBJECT
public:
    explicit TfrmSplashFB(QWidget *parent = nullptr);

    QLabel *imgFirebird = nullptr;
    QLabel *imgInterbase = nullptr;
    QPushButton *btnFechar = nullptr;
};

// The operations window: created at start and kept hidden.
class TfrmOperacoes : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOperacoes(QWidget *parent = nullptr);
    QPlainTextEdit *mmoOperacoes = nullptr;
    QLabel *lblAguarde = nullptr;
    QProgressBar *prgWheel = nullptr;
};

} // namespace quillet
