#pragma once
// The viewer and editor of a large value of the result grid (a blob or a
// long text): text with its character set, binary as hex with its size;
// "Salvar em arquivo…" writes the value to a file (text as UTF-8, binary
// byte for byte) and "Carregar de arquivo…" replaces it with a file's
// contents when the cell can be edited.

#include <QDialog>
#include <QVariant>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillet::workbench {

class LargeValueDialog : public QDialog {
    Q_OBJECT
public:
    // value: text (QString) or bytes (QByteArray); invalid for NULL.
    LargeValueDialog(const QString &column, const QVariant &value, bool text, const QString &charset, bool editable,
                     QWidget *parent = nullptr);

    // The value as it is now: text or bytes, as it came.
    QVariant value() const;
    bool changed() const { return m_changed; }
    bool isText() const { return m_text; }

    // Each tells the user why it failed and returns false; a failed save
    // leaves the file as it was.
    bool saveToFile(const QString &fileName);
    bool loadFromFile(const QString &fileName);

    // Binary values show this many bytes of hex at most.
    static constexpr qsizetype kHexShown = 64 * 1024;

    QLabel *lblValorInfo = nullptr;
    QPlainTextEdit *mmValor = nullptr;
    QPushButton *btnValorSalvar = nullptr;
    QPushButton *btnValorCarregar = nullptr;
    QPushButton *btnValorOk = nullptr;
    QPushButton *btnValorCancelar = nullptr;

private:
    void show(const QVariant &value);
    void chooseSaveFile();
    void chooseLoadFile();

    bool m_text = true;
    bool m_editable = false;
    bool m_changed = false;
    QString m_charset;
    QByteArray m_bytes; // a binary value
};

} // namespace quillet::workbench
