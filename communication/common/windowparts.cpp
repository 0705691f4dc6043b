/*
 * Builds two layout pieces: a panel held in the centre of a content widget, and a form row whose
 * caption is tied to its edit field.
 */
#include "windowparts.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace quillet::comm {

QWidget *centredPanel(QWidget *content)
{
    auto *outer = new QGridLayout(content);
    auto *panel = new QWidget(content);
    panel->setObjectName(QStringLiteral("pnlFundo"));
    // Rows and columns 0 and 2 hold no widget and share the stretch equally around cell (1,1).
    outer->addWidget(panel, 1, 1);
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);
    return panel;
}

QLineEdit *addLabelledEdit(QFormLayout *form, const char *objectName, const QString &label)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    auto *caption = new QLabel(label);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

} // namespace quillet::comm
