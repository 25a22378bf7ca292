// FilingFixture: the small CRM of the tree tests, a logged-on mailbox, scripted dialogs, and a plain stand-in for the filing screen's list and two trees.
#pragma once

#include "filer/filing/FilingForm.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/MemoryTree.h"
#include "tests/filer/lists/TreeFixture.h"
#include "tests/filer/records/RecordsFixture.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace zym::test {

// The screen as the filing logic sees it: the list, the boxes and the two trees in memory.
class TestFilingForm : public FilingForm {
public:
    FilerList &listView1() override { return list; }
    QString ageDaysText() const override { return age; }
    void setAgeDaysText(const QString &text) override { age = text; }
    QString searchText() const override { return QString(); }
    void setRecordCount(qint64 count) override { recordCount = count; }
    QString folderSearchText() const override { return QString(); }
    void showFolderSearchText(const QString &) override {}
    KeyedTree &destinationTree() const override
    {
        if (destinationBroken)
            throw std::runtime_error("the folder tree is gone");
        return destination;
    }
    KeyedTree &favouritesTree() const override { return favourites; }

    FilerList list;
    QString age = QStringLiteral("30");
    qint64 recordCount = -1;
    mutable MemoryTree destination;
    mutable MemoryTree favourites;
    // An error of the screen itself: reaching the destination tree raises it.
    bool destinationBroken = false;
};

// TreeFixture's CRM (companies 1 to 6, contacts 1 to 5, jobs 1 to 7, staff groups 1 to 3), the
// logged-on user with a mailbox, the e-mail list showing Not Allocated, the document folders and
// the holding area set up, and the record dialogs scripted.
class FilingFixture : public TreeFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A Not Allocated e-mail of the mailbox from a sender, with that name in the list's Contact column.
    qint64 addMail(const QString &subject, const QString &contactName, const QString &address, EmailRow row = {});
    // Saves the pending allocations, loads the work list and fills the list for the status (3 Not
    // Allocated), both directions.
    void showList(qint32 filedStatusId = 3);
    // Selects the lines of those e-mails; the last becomes the focused line.
    void select(const QList<qint64> &emailIds);
    QStringList listKeys() const;
    static QString key(qint64 emailId) { return QStringLiteral("Ema%1").arg(emailId); }
    // The destination tree's roots with the grouping of that mode built; a node's index by its key.
    void buildDestination(qint32 mode);
    int destinationNode(const QString &key) const;
    // The favourites tree for a contact.
    void buildFavourites(qint32 contactId);
    int favouriteNode(const QString &key) const;

    QVariantMap listRow(qint64 emailId) const;
    QVariantMap emailRow(qint64 emailId) const;
    QString holdingFolder() const;
    QString companyDocs() const { return layout().documentsFolder + QStringLiteral("Companies/"); }
    void writeFile(const QString &path, const QByteArray &content = "message");
    // Records what the file at path holds as the import does: in the e-mail's row as its message
    // file, or with an attachment name in that attachment's row.
    void recordContent(qint64 emailId, const QString &path, const QString &attachmentName = QString());

    TestFilingForm m_form;
    ScriptedDialogs m_dialogs;

private:
    RecordDialogs *m_previousDialogs = nullptr;
};

} // namespace zym::test
