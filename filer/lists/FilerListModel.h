// FilerListModel: the columns and lines of the filing screen's multi-purpose list, as a table model for a view.
#pragma once

#include <QAbstractTableModel>
#include <QLatin1String>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class QMimeData;

namespace zym {

// A column header: its caption, its width in twips (1440 to the inch) and, for a column of texts
// of one form, a text of that form that the column must show whole, also in bold. The one column
// that stretches takes the room a wider list has beyond the columns' widths: the list's last
// column of free text.
struct ListColumn {
    ListColumn() = default;
    ListColumn(QString caption_, int widthTwips_, QString widestText_ = QString(), bool stretches_ = false)
        : caption(std::move(caption_)), widthTwips(widthTwips_), widestText(std::move(widestText_)), stretches(stretches_)
    {
    }

    QString caption;
    int widthTwips = 0;
    QString widestText;
    bool stretches = false;

    bool operator==(const ListColumn &) const = default;
};

// One line of the list: its key ("Ema12", "mta4") and the texts of its columns, the item's own
// text first and its sub-items after it.
struct ListRow {
    QString key;
    QStringList texts;
};

// The lines are held as texts, so a view of ten thousand lines asks nothing of the database while
// it paints. Columns and lines change apart: a fill that finds no lines keeps the old headers.
// A line's sub-items (every column but the first) can be marked bold; the mark is offered under
// kBoldRole, and the view turns it into a font. E-mail lines ("Ema" keys) can be dragged: the drag
// carries their EmailIDs under kEmailIdsMimeType, one decimal id a line, and this program's own
// mark under kEmailSourceMimeType; record lines cannot.
class FilerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kBoldRole = Qt::UserRole + 1;
    static constexpr int kKeyRole = Qt::UserRole + 2;
    static constexpr QLatin1String kEmailIdsMimeType{"application/x-zym-email-ids"};
    static constexpr QLatin1String kEmailSourceMimeType{"application/x-zym-email-source"};

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // The EmailIDs a drag of e-mail lines carries; none for other data. An id numbers an e-mail of
    // one office's e-mail file only, so ids dragged from another program (another filing screen,
    // perhaps of another office) are none either.
    static QList<qint32> emailIdsOf(const QMimeData *data);
    // Whether data is a drag of e-mail lines made by this program.
    static bool isOwnEmailDrag(const QMimeData *data);

    const QList<ListColumn> &columns() const { return m_columns; }
    // Replaces every column header; the lines stay. Emits columnsReplaced once the view knows.
    void setColumns(const QList<ListColumn> &columns);

    // Removes every line.
    void clearRows();
    // Adds lines after the last one, in one step.
    void appendRows(QList<ListRow> rows);
    // Removes the line with that key; false when there is none.
    bool removeRow(const QString &key);
    // Removes the lines with those keys, each run of neighbouring lines in one step, so that taking
    // a block of lines off a long list costs one pass and not one pass a line. The number removed.
    int removeRowsOfKeys(const QSet<QString> &keys);

    QString key(int row) const;
    // The line with that key, -1 when none.
    int rowOfKey(const QString &key) const;
    QString text(int row, int column) const;
    bool subItemsBold(int row) const;
    void setSubItemsBold(int row, bool bold);

Q_SIGNALS:
    void columnsReplaced();

private:
    // This program's mark on the e-mail lines it drags.
    static QByteArray dragSource();
    QList<ListColumn> m_columns;
    QList<ListRow> m_rows;
    QList<bool> m_bold;
};

} // namespace zym
