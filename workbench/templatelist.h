#pragma once
// A list of script templates: each entry shows a caption and carries the
// template's lines; dragging an entry carries its text, so an editor that
// accepts drops inserts the template.

#include <QListWidget>

namespace quillet::workbench {

class TemplateList : public QListWidget {
    Q_OBJECT
public:
    explicit TemplateList(QWidget *parent = nullptr);

    void addTemplate(const QString &caption, const QStringList &lines);
    // The lines of the current entry (empty without one).
    QStringList currentLines() const;
    // The current entry's lines, each followed by a line break.
    QString currentText() const;

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
};

} // namespace quillet::workbench
