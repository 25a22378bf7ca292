// FilingFixture: the mailbox, the folders and the list and trees of the filing tests.
#include "tests/filer/filing/FilingFixture.h"

#include "filer/lists/DestTree.h"
#include "filer/lists/FavTree.h"
#include "filer/lists/FilerEmailList.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"

#include "common/DocumentFolders.h"
#include "common/FileContent.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zym::test {

// Sets up and drives the filing tests' screen: a logged-on mailbox, document folders and scripted
// dialogs come first, then helpers add e-mails, load the list and trees, and read back what the
// filing code wrote. The code under test takes its context from global variables as well as from
// the form, so the helpers set those globals before they call it. A test usually adds its e-mails,
// calls showList and then selects lines, since an e-mail added after the load has no line yet. Row
// helpers read the database files themselves, not the form.
void FilingFixture::SetUp()
{
    TreeFixture::SetUp();
    addLoggedOnUserWithMailbox();
    gnUserIDNo = static_cast<qint32>(m_user);
    gnMailboxID = static_cast<qint32>(m_mailbox);
    gnListMode = 1;
    gnEditMode = 2;
    gsImgSelected = QStringLiteral("selimg");
    for (const auto &[name, folder] : {std::pair{"DocPathCompany", companyDocs()},
                                       std::pair{"DocPathJob", layout().documentsFolder + QStringLiteral("Jobs/")},
                                       std::pair{"DocPathHoldingArea", layout().serverFolder + QStringLiteral("Doc_HoldingArea/")}}) {
        ASSERT_TRUE(m_office.setParam(QLatin1String(name), folder).ok());
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The previous dialogs are kept because m_dialogs belongs to this fixture: TearDown has to put
    // them back before the fixture is destroyed, or the global pointer would dangle.
    m_previousDialogs = RecordDialogs::setCurrent(&m_dialogs);
    ASSERT_NE(TempDB(), nullptr);
}

void FilingFixture::TearDown()
{
    RecordDialogs::setCurrent(m_previousDialogs);
    TreeFixture::TearDown();
}

qint64 FilingFixture::addMail(const QString &subject, const QString &contactName, const QString &address, EmailRow row)
{
    // These three fields overwrite whatever the caller put in the row; others, such as filedStatus
    // or contactId, go through as given.
    row.mailboxId = m_mailbox;
    row.subject = subject;
    row.address = address;
    const qint64 id = addEmail(row);
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET ContactName = ? WHERE EmailID = ?"), {contactName, id});
    return id;
}

void FilingFixture::showList(qint32 filedStatusId)
{
    // As the screen does before it reloads: the reload replaces the work list.
    emChanges_Save();
    // The globals repeat the direction and status passed as arguments below, so both sources agree
    // on which list is showing.
    gnSelInOutID = 0;
    gnSelFiledStatusID = filedStatusId;
    Filer_EmailList_Refresh(m_form, 0, filedStatusId);
    m_form.list.model().clearRows();
    Filer_ListView1_Load_Emails(m_form, 0, filedStatusId);
}

void FilingFixture::select(const QList<qint64> &emailIds)
{
    QStringList keys;
    for (qint64 id : emailIds)
        keys << key(id);
    m_form.list.selectKeys(keys);
    // With no ids there is no last key to focus. NoUpdate moves only the current line: after
    // select({4, 9}) the focus is on Ema9 and the selection stays as selectKeys left it.
    if (!emailIds.isEmpty())
        m_form.list.selection().setCurrentIndex(m_form.list.model().index(m_form.list.model().rowOfKey(keys.last()), 0),
                                                QItemSelectionModel::NoUpdate);
}

QStringList FilingFixture::listKeys() const
{
    QStringList keys;
    for (int row = 0; row < m_form.list.rowCount(); ++row)
        keys << m_form.list.model().key(row);
    return keys;
}

void FilingFixture::buildDestination(qint32 mode)
{
    m_form.destination.clear();
    Filer_BuildTreeDEST2_NEW(m_form, m_form.destination, true, mode);
}

int FilingFixture::destinationNode(const QString &nodeKey) const
{
    const int index = m_form.destination.indexOfKey(nodeKey);
    // Index 0 means the key was not found. EXPECT records the failure and goes on, as ASSERT
    // cannot be used in a function that returns a value, so the caller then gets 0.
    EXPECT_NE(index, 0) << nodeKey.toStdString();
    return index;
}

void FilingFixture::buildFavourites(qint32 contactId)
{
    // The tree builder is handed only the tree, so the contact reaches it through this global,
    // which keeps its value after the call.
    gnCurCompanyContactID = contactId;
    Filer_BuildTreeDEST3_NEW(m_form.favourites);
}

int FilingFixture::favouriteNode(const QString &nodeKey) const
{
    const int index = m_form.favourites.indexOfKey(nodeKey);
    EXPECT_NE(index, 0) << nodeKey.toStdString();
    return index;
}

QVariantMap FilingFixture::listRow(qint64 emailId) const
{
    // A file that does not open, a failed query and a missing row all give an empty map, so a test
    // that expects no row cannot tell these apart.
    Result<Database> work = Database::open(workFile());
    return work ? work.value().query(QStringLiteral("SELECT * FROM yyEmail_List WHERE EmailID = ?"), {emailId}).valueOr({}).value(0)
                : QVariantMap();
}

QVariantMap FilingFixture::emailRow(qint64 emailId) const
{
    Result<Database> email = Database::open(layout().emailFile());
    return email ? email.value().query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId}).valueOr({}).value(0)
                 : QVariantMap();
}

QString FilingFixture::holdingFolder() const { return emGetf_HoldingFolder(true, static_cast<qint32>(m_mailbox)); }

void FilingFixture::writeFile(const QString &path, const QByteArray &content)
{
    // A failed ASSERT leaves only this helper, not the calling test. Opening with WriteOnly
    // replaces the content of an existing file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void FilingFixture::recordContent(qint64 emailId, const QString &path, const QString &attachmentName)
{
    const Result<FileContent> content = contentOfFile(path);
    ASSERT_TRUE(content) << content.errorText().toStdString();
    // An empty name selects the message's own row in Email; otherwise the row in EmailFile must
    // match both the e-mail and the exact file name, or the UPDATE changes nothing.
    if (attachmentName.isEmpty())
        runIn(layout().emailFile(),
              QStringLiteral("UPDATE Email SET EmailDocSHA256 = ?, EmailDocSize = ?, EmailDocIdentity = ? WHERE EmailID = ?"),
              {content.value().sha256, content.value().size, fileIdentityText(path), emailId});
    else
        runIn(layout().emailFile(),
              QStringLiteral("UPDATE EmailFile SET FileSHA256 = ?, FileSize = ?, FileIdentity = ? WHERE EmailID = ? AND FileName = ?"),
              {content.value().sha256, content.value().size, fileIdentityText(path), emailId, attachmentName});
}

} // namespace zym::test
