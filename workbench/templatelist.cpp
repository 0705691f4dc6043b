/*
 * Keeps each template's lines in its list item and joins them, one line break after each, whenever
 * the text is asked for, so a dragged entry carries the same text that currentText gives for it.
 */
#include "templatelist.h"

#include <QMimeData>

namespace quillet::workbench {

namespace {
constexpr int LinesRole = Qt::UserRole + 1;

QString asText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + u'\n';
    return text;
}
} // namespace

TemplateList::TemplateList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(SingleSelection);
    setDragDropMode(DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

void TemplateList::addTemplate(const QString &caption, const QStringList &lines)
{
    auto *item = new QListWidgetItem(caption, this);
    item->setData(LinesRole, lines);
}

QStringList TemplateList::currentLines() const
{
    const QListWidgetItem *item = currentItem();
    return item ? item->data(LinesRole).toStringList() : QStringList();
}

QString TemplateList::currentText() const { return asText(currentLines()); }

QStringList TemplateList::mimeTypes() const { return {QStringLiteral("text/plain")}; }

// Selection is single, so the first item is the whole drag; with no items the data stays without
// text. The caller takes ownership of the result.
QMimeData *TemplateList::mimeData(const QList<QListWidgetItem *> &items) const
{
    auto *data = new QMimeData;
    if (!items.isEmpty())
        data->setText(asText(items.first()->data(LinesRole).toStringList()));
    return data;
}

} // namespace quillet::workbench
