// InertTextDelegate: draws the lines of the screen's lists and trees with their texts made harmless.
#pragma once

#include <QStyledItemDelegate>

// The texts of the list and the trees come from messages (a sender's name, a subject, a file name)
// and from records made of them. They are shown as they are meant to be read and nothing more:
// control characters, the bidirectional ones among them, are shown as "_" (so a name cannot turn
// the rest of its line around), and a tool tip shows its text as plain text, never as markup, so
// that a name such as "<img src=...>" loads no file. Only what is drawn changes: the items keep
// their texts.
class InertTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
