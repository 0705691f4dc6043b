#include "dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTranslator>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QWindow>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillet::ui {

namespace {

Responder &responder()
{
    static Responder r;
    return r;
}

// Records the request and, when a responder is installed, answers it.
bool answered(const DialogRequest &request, QString *answer)
{
    requests().append(request);
    if (!responder())
        return false;
    *answer = responder()(request);
    return true;
}

// True when widget is top or lies inside it, across window boundaries.
bool within(const QWidget *widget, const QWidget *top)
{
    for (; widget; widget = widget->parentWidget())
        if (widget == top)
            return true;
    return false;
}

// Converts the file filter "Name|*.a;*.b|Other|*.c" into Qt's "Name (*.a *.b);;Other (*.c)".
QString qtFilter(const QString &filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return out.join(QStringLiteral(";;"));
}

class Balloon : public QFrame {
public:
    Balloon(QWidget *anchor, const QString &title, const QString &text)
        : QFrame(anchor->window(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        // A hint never takes the focus or the activation from the window it
        // points into: under a window manager that would hand the focus
        // back and forth with the control it warns about.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("balloon"));
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(255, 255, 225));
        p.setColor(QPalette::WindowText, Qt::black);
        setPalette(p);
        auto *layout = new QVBoxLayout(this);
        auto *head = new QHBoxLayout;
        auto *titleLabel = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), this);
        titleLabel->setObjectName(QStringLiteral("balloonTitle"));
        head->addWidget(titleLabel, 1);
        auto *close = new QToolButton(this);
        close->setText(QStringLiteral("x"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, &QWidget::close);
        head->addWidget(close);
        layout->addLayout(head);
        auto *body = new QLabel(text, this);
        body->setObjectName(QStringLiteral("balloonText"));
        body->setTextFormat(Qt::PlainText);
        layout->addWidget(body);
        setAttribute(Qt::WA_DeleteOnClose);
        adjustSize();
        move(anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height())));
        // It belongs to its control: it goes when the control or its window
        // goes away or loses the focus to another window, and when the
        // control's own list opens beneath it.
        m_anchor = anchor;
        anchor->installEventFilter(this);
        anchor->window()->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(anchor))
            combo->view()->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            if (watched == m_anchor || watched == m_anchor->window())
                close();
            break;
        case QEvent::Show:
            if (watched != m_anchor && watched != m_anchor->window())
                close(); // the combo's list
            break;
        default:
            break;
        }
        return QFrame::eventFilter(watched, event);
    }

public:
    const QWidget *anchor() const { return m_anchor; }

private:
    QPointer<QWidget> m_anchor;
};

// The balloon already shown at the control, if any.
Balloon *balloonAt(QWidget *anchor)
{
    for (Balloon *b : anchor->window()->findChildren<Balloon *>(Qt::FindDirectChildrenOnly))
        if (b->anchor() == anchor && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

void setResponder(Responder r) { responder() = std::move(r); }

QList<DialogRequest> &requests()
{
    static QList<DialogRequest> list;
    return list;
}

void showMessage(QWidget *parent, const QString &text, DialogKind kind, const QString &title)
{
    QString ignored;
    if (answered({kind, title, text}, &ignored))
        return;
    const QMessageBox::Icon icon = kind == DialogKind::Warning ? QMessageBox::Warning
                                   : kind == DialogKind::Error ? QMessageBox::Critical
                                                               : QMessageBox::Information;
    // A message asks nothing back, so nothing waits for it: no event loop of
    // its own and no modality (a modal box makes the window manager's close
    // of the main window be ignored, so one left open kept the program from
    // quitting). It stacks over its window (over the modal window, when one
    // blocks the rest) but is not that window's child: a window that reports
    // a failure and then closes must not take the report with it.
    QWidget *owner = parent ? parent->window() : nullptr;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && !within(owner, modal))
        owner = modal;
    auto *box = new QMessageBox(icon, title.isEmpty() ? QStringLiteral("Quillet") : title, text,
                                QMessageBox::Ok);
    box->setObjectName(QStringLiteral("messageBox"));
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    if (owner && owner->windowHandle()) {
        box->winId();
        box->windowHandle()->setTransientParent(owner->windowHandle());
    }
    box->show();
}

bool askYesNo(QWidget *parent, const QString &text, const QString &title, DialogKind look)
{
    QString answer;
    if (answered({DialogKind::YesNo, title, text}, &answer))
        return answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    QMessageBox box(look == DialogKind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    title.isEmpty() ? QStringLiteral("Quillet") : title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

QString chooseFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
    QString answer;
    if (answered({DialogKind::Folder, title, QString(), startFolder}, &answer))
        return answer;
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

QString chooseOpenFile(QWidget *parent, const QString &title, const QString &startPath,
                       const QString &filter)
{
    QString answer;
    if (answered({DialogKind::OpenFile, title, QString(), startPath, filter}, &answer))
        return answer;
    return QFileDialog::getOpenFileName(parent, title, startPath, qtFilter(filter));
}

QString chooseSaveFile(QWidget *parent, const QString &title, const QString &startPath,
                       const QString &filter)
{
    QString answer;
    if (answered({DialogKind::SaveFile, title, QString(), startPath, filter}, &answer))
        return answer;
    return QFileDialog::getSaveFileName(parent, title, startPath, qtFilter(filter));
}

QString askText(QWidget *parent, const QString &title, const QString &label, const QString &value)
{
    QString answer;
    DialogRequest request{DialogKind::Text, title, label};
    request.value = value;
    if (answered(request, &answer))
        return answer;
    QInputDialog dialog(parent);
    prepareTextDialog(dialog, title, label, value);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

void prepareTextDialog(QInputDialog &dialog, const QString &title, const QString &label, const QString &value)
{
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(value);
    // The window manager cuts a title longer than the window, and its
    // buttons take room beside it (a bold title is wider still). The
    // dialog's layout sets its size from the line's.
    if (auto *line = dialog.findChild<QLineEdit *>())
        line->setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) * 5 / 4 + 160);
}

bool installPortugueseTranslations()
{
    static bool installed = false;
    if (installed)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char *name : {"qtbase_pt_BR", "qscintilla_pt_br"}) {
        auto *t = new QTranslator(QCoreApplication::instance());
        if (t->load(QLatin1String(name), folder) && QCoreApplication::installTranslator(t))
            any = true;
        else
            delete t;
    }
    installed = any;
    return any;
}

QLocale displayLocale() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

void showBalloon(QWidget *anchor, const QString &title, const QString &text, int timeoutMs)
{
    const QString header = title.isEmpty() ? QStringLiteral("Informação") : title;
    DialogRequest r{DialogKind::Balloon, header, text};
    r.timeoutMs = timeoutMs;
    r.anchor = anchor ? anchor->objectName() : QString();
    QString ignored;
    if (answered(r, &ignored) || !anchor || !anchor->isVisible())
        return;
    // Never over an open list or menu, and one at a time at a control.
    if (QApplication::activePopupWidget() || balloonAt(anchor))
        return;
    QPointer<Balloon> b = new Balloon(anchor, header, text);
    b->show();
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, b, [b] {
            if (b)
                b->close();
        });
}

} // namespace quillet::ui
