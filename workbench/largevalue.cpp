/*
 * Shows one large column value in a dialog, as editable text or as a read-only hex listing, and
 * moves it to and from files. show() fills the widgets from a value, both at construction and
 * after a file is loaded, and value() hands the result back. Text lives in the editor itself,
 * while binary data lives in m_bytes, of which the editor shows only the beginning. m_changed
 * records whether the user typed or loaded something.
 */
#include "largevalue.h"

#include "dialogs.h"
#include "exceptions.h"
#include "filesave.h"
#include "textfile.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet::workbench {

namespace {

// Sixteen bytes a line, with the offset in front.
QString hexLines(const QByteArray &bytes, qsizetype limit)
{
    QString out;
    const qsizetype n = qMin(bytes.size(), limit);
    for (qsizetype at = 0; at < n; at += 16) {
        out += QStringLiteral("%1  ").arg(at, 8, 16, QLatin1Char('0'));
        out += QString::fromLatin1(bytes.mid(at, qMin<qsizetype>(16, n - at)).toHex(' '));
        out += u'\n';
    }
    return out;
}

} // namespace

LargeValueDialog::LargeValueDialog(const QString &column, const QVariant &value, bool text, const QString &charset,
                                   bool editable, QWidget *parent)
    : QDialog(parent), m_text(text), m_editable(editable), m_charset(charset)
{
    setObjectName(QStringLiteral("frmValorGrande"));
    setWindowTitle(column);
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    lblValorInfo = new QLabel(this);
    lblValorInfo->setObjectName(QStringLiteral("lblValorInfo"));
    mmValor = new QPlainTextEdit(this);
    mmValor->setObjectName(QStringLiteral("mmValor"));
    mmValor->setAccessibleName(column);
    lblValorInfo->setBuddy(mmValor);
    if (!text) {
        mmValor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        mmValor->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    // Binary data is never typed, even when editable, because the listing is not parsed back; it
    // can only be replaced from a file.
    mmValor->setReadOnly(!text || !editable);
    layout->addWidget(lblValorInfo);
    layout->addWidget(mmValor, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btnValorSalvar = button("btnValorSalvar", QStringLiteral("Salvar em arquivo…"));
    btnValorCarregar = button("btnValorCarregar", QStringLiteral("Carregar de arquivo…"));
    btnValorCarregar->setEnabled(editable);
    buttons->addStretch(1);
    btnValorOk = button("btnValorOk", QStringLiteral("OK"));
    btnValorCancelar = button("btnValorCancelar", QStringLiteral("Cancelar"));
    btnValorCancelar->setVisible(editable);
    layout->addLayout(buttons);
    connect(btnValorSalvar, &QPushButton::clicked, this, &LargeValueDialog::chooseSaveFile);
    connect(btnValorCarregar, &QPushButton::clicked, this, &LargeValueDialog::chooseLoadFile);
    connect(btnValorOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnValorCancelar, &QPushButton::clicked, this, &QDialog::reject);
    show(value);
    // Connected after the first show(). The m_text check keeps the hex listing from ever counting
    // as an edit.
    connect(mmValor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_text)
            m_changed = true;
    });
}

// Only fills the widgets; it does not open the dialog as QWidget::show() does.
void LargeValueDialog::show(const QVariant &value)
{
    const QLocale locale = ui::displayLocale();
    // Filling the editor from code must not set m_changed, so its signals are held back until this
    // method returns.
    const QSignalBlocker quiet(mmValor);
    if (m_text) {
        const QString text = value.toString();
        mmValor->setPlainText(text);
        lblValorInfo->setText(QStringLiteral("Texto (%1), %2 caractere(s)")
                                  .arg(m_charset.isEmpty() ? QStringLiteral("sem conjunto de caracteres") : m_charset,
                                       locale.toString(text.size())));
        return;
    }
    // The full value is kept here, so value() and saveToFile() are not cut at kHexShown as the
    // listing is.
    m_bytes = value.toByteArray();
    mmValor->setPlainText(hexLines(m_bytes, kHexShown));
    QString info = QStringLiteral("Binário, %1 byte(s)").arg(locale.toString(m_bytes.size()));
    if (m_bytes.size() > kHexShown)
        info += QStringLiteral(", mostrados os primeiros %1").arg(locale.toString(kHexShown));
    lblValorInfo->setText(info);
}

QVariant LargeValueDialog::value() const
{
    if (m_text)
        return mmValor->toPlainText();
    return m_bytes;
}

bool LargeValueDialog::saveToFile(const QString &fileName)
{
    try {
        // Text is written as UTF-8, whatever m_charset says; binary data goes out byte for byte.
        saveFileAtomically(fileName, m_text ? mmValor->toPlainText().toUtf8() : m_bytes);
        return true;
    } catch (const quillet::Exception &e) {
        ui::showMessage(this, QStringLiteral("Não consegui salvar %1: %2").arg(fileName, e.message()),
                        ui::DialogKind::Error);
        return false;
    }
}

bool LargeValueDialog::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        bytes = file.readAll();
        // readAll() also returns an empty array on failure, so only the error state tells that
        // from an empty file.
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        ui::showMessage(this, QStringLiteral("Não consegui ler %1: %2").arg(fileName, file.errorString()),
                        ui::DialogKind::Error);
        // Leaves before show(), so a failed read keeps the present value and m_changed.
        return false;
    }
    show(m_text ? QVariant(decodeText(bytes, nullptr, Utf8Detection::On)) : QVariant(bytes));
    // Set by hand because show() blocks the editor's signals.
    m_changed = true;
    return true;
}

void LargeValueDialog::chooseSaveFile()
{
    const QString file = ui::chooseSaveFile(this, QStringLiteral("Salvar em arquivo"), QString(),
                                            m_text ? QStringLiteral("Texto (*.txt);;Todos (*)") : QStringLiteral("Todos (*)"));
    // An empty name means no file was chosen, so nothing is written.
    if (!file.isEmpty())
        saveToFile(file);
}

void LargeValueDialog::chooseLoadFile()
{
    const QString file = ui::chooseOpenFile(this, QStringLiteral("Carregar de arquivo"), QString(),
                                            m_text ? QStringLiteral("Texto (*.txt);;Todos (*)") : QStringLiteral("Todos (*)"));
    if (!file.isEmpty())
        loadFromFile(file);
}

} // namespace quillet::workbench
