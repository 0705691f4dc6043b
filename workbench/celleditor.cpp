/*
 * Gives each cell of the query grid an editor that suits its column type and moves the value
 * between model and editor. kindOf sorts the column's SQL type into a Kind, and createEditor,
 * setEditorData and setModelData each switch on it. They must agree on the widget for each Kind,
 * because the last two cast the editor without checking. Columns of no known kind go to
 * QStyledItemDelegate in all three.
 */
#include "celleditor.h"

#include "querymodel.h"
#include "queryrun.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace quillet::workbench {

namespace {

enum class Kind { Integer, Decimal, Floating, Date, Time, Timestamp, Boolean, Text, Other };

// Works only on an index that belongs directly to a QueryGridModel; with another model, a proxy
// included, the result is Other and maxChars is left untouched, so callers must initialise it.
Kind kindOf(const QModelIndex &index, short *maxChars = nullptr)
{
    const auto *grid = qobject_cast<const QueryGridModel *>(index.model());
    if (!grid)
        return Kind::Other;
    const db::EditTarget &t = grid->editTarget();
    const int c = index.column();
    if (maxChars)
        *maxChars = short(t.maxChars.value(c));
    // A negative scale marks a fixed-point number held in an integer type: SQL_LONG with scale -2
    // is Decimal, with scale 0 Integer.
    const bool exact = t.scales.value(c) < 0;
    switch (t.types.value(c)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return exact ? Kind::Decimal : Kind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Kind::Floating;
    case SQL_TYPE_DATE:
        return Kind::Date;
    case SQL_TYPE_TIME:
        return Kind::Time;
    case SQL_TIMESTAMP:
        return Kind::Timestamp;
    case SQL_BOOLEAN:
        return Kind::Boolean;
    case SQL_TEXT:
    case SQL_VARYING:
        return Kind::Text;
    default:
        // Decimal whatever the scale, so the digits travel as text and are not squeezed into a
        // 64-bit integer.
        return t.types.value(c) == 32752 ? Kind::Decimal : Kind::Other; // INT128
    }
}

} // namespace

QWidget *CellEditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    short maxChars = 0;
    switch (kindOf(index, &maxChars)) {
    case Kind::Integer:
    case Kind::Decimal:
    case Kind::Floating: {
        auto *edit = new QLineEdit(parent);
        const Kind kind = kindOf(index);
        // Point and comma are both accepted because setModelData turns the comma into a point. All
        // parts are optional, so that half-typed numbers such as "-" or "12," can be entered on
        // the way to a full one.
        const QString pattern = kind == Kind::Integer ? QStringLiteral("-?\\d{0,19}")
                              : kind == Kind::Decimal ? QStringLiteral("-?\\d*([.,]\\d*)?")
                                                      : QStringLiteral("-?\\d*([.,]\\d*)?([eE][-+]?\\d{0,3})?");
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        return edit;
    }
    case Kind::Date: {
        auto *edit = new QDateEdit(parent);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setCalendarPopup(true);
        return edit;
    }
    case Kind::Time: {
        auto *edit = new QTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
        return edit;
    }
    case Kind::Timestamp: {
        auto *edit = new QDateTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"));
        edit->setCalendarPopup(true);
        return edit;
    }
    case Kind::Boolean: {
        auto *box = new QComboBox(parent);
        // The order is fixed: setEditorData and setModelData take index 0 as TRUE and 1 as FALSE.
        box->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
        return box;
    }
    case Kind::Text: {
        auto *edit = new QLineEdit(parent);
        // Without a known length no limit is set; a maximum of 0 would block all typing.
        if (maxChars > 0)
            edit->setMaxLength(maxChars);
        return edit;
    }
    case Kind::Other:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CellEditorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // An invalid value stands for NULL. Number lines show it as empty, but the date and time
    // editors can't be empty, so they start at today, at midnight, or at today's midnight for a
    // timestamp.
    const QVariant value = index.data(Qt::EditRole);
    switch (kindOf(index)) {
    case Kind::Integer:
    case Kind::Decimal:
    case Kind::Floating:
        static_cast<QLineEdit *>(editor)->setText(value.isValid() ? db::QueryResultModel::displayText(value) : QString());
        return;
    case Kind::Date:
        static_cast<QDateEdit *>(editor)->setDate(value.isValid() ? value.toDate() : QDate::currentDate());
        return;
    case Kind::Time:
        static_cast<QTimeEdit *>(editor)->setTime(value.isValid() ? value.toTime() : QTime(0, 0));
        return;
    case Kind::Timestamp:
        static_cast<QDateTimeEdit *>(editor)->setDateTime(value.isValid() ? value.toDateTime()
                                                                          : QDateTime(QDate::currentDate(), QTime(0, 0)));
        return;
    case Kind::Boolean:
        // Only a valid false selects FALSE; both true and NULL select TRUE.
        static_cast<QComboBox *>(editor)->setCurrentIndex(value.isValid() && !value.toBool() ? 1 : 0);
        return;
    case Kind::Text:
        static_cast<QLineEdit *>(editor)->setText(value.toString());
        return;
    case Kind::Other:
        break;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellEditorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QVariant value;
    switch (kindOf(index)) {
    case Kind::Integer:
    case Kind::Decimal:
    case Kind::Floating: {
        const Kind kind = kindOf(index);
        QString text = static_cast<QLineEdit *>(editor)->text().trimmed().replace(u',', u'.');
        if (!text.isEmpty()) {
            if (kind == Kind::Integer)
                value = text.toLongLong();
            else if (kind == Kind::Floating)
                value = text.toDouble();
            else
                value = text; // exact: the server converts the digits
        }
        break;
    }
    case Kind::Date:
        value = static_cast<QDateEdit *>(editor)->date();
        break;
    case Kind::Time:
        value = static_cast<QTimeEdit *>(editor)->time();
        break;
    case Kind::Timestamp:
        value = static_cast<QDateTimeEdit *>(editor)->dateTime();
        break;
    case Kind::Boolean:
        value = static_cast<QComboBox *>(editor)->currentIndex() == 0;
        break;
    case Kind::Text:
        value = static_cast<QLineEdit *>(editor)->text();
        break;
    case Kind::Other:
        // The base class writes to the model itself, so this returns instead of reaching the
        // setData below with an empty value.
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, value, Qt::EditRole);
}

} // namespace quillet::workbench
