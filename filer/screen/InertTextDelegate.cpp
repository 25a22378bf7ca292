// InertTextDelegate: item texts without control characters, and tool tips as plain text.
#include "filer/screen/InertTextDelegate.h"

#include "common/SafePath.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

QString InertTextDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // A text is cleaned before the base class turns its line feeds into line separators; those
    // and paragraph separators would draw the line on more than one text line.
    if (value.typeId() == QMetaType::QString) {
        QString text = QStyledItemDelegate::displayText(zym::withoutControlCharacters(value.toString()), locale);
        for (QChar &c : text) {
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = QLatin1Char('_');
        }
        return text;
    }
    return zym::withoutControlCharacters(QStyledItemDelegate::displayText(value, locale));
}

bool InertTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = zym::withoutControlCharacters(index.data(Qt::ToolTipRole).toString());
    // A tool tip reads its text as markup whenever it looks like markup; the plain text turned
    // into markup of its own is shown as it stands.
    QToolTip::showText(event->globalPos(), tip.isEmpty() ? QString() : Qt::convertFromPlainText(tip), view);
    event->setAccepted(!tip.isEmpty());
    return event->isAccepted();
}
