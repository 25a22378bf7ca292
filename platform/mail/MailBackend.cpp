// The mail-store backend interface (anchor of its virtual table), what a backend need not offer, and the folder order and clash rule they share.
#include "platform/mail/MailBackend.h"

#include <algorithm>

namespace zym::mail {

void sortFolderEntries(QList<FolderEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        const int byName = a.displayName.compare(b.displayName, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.storedName < b.storedName;
    });
}

const FolderEntry *clashingFolder(const QList<FolderEntry> &children, const QString &name, const QString &storedName)
{
    for (const FolderEntry &child : children) {
        if (child.displayName.compare(name, Qt::CaseInsensitive) == 0 || child.storedName.compare(storedName, Qt::CaseInsensitive) == 0)
            return &child;
    }
    return nullptr;
}

MailBackend::~MailBackend() = default;

QString MailBackend::entryKey(const QString & /*entryId*/) const
{
    return {};
}

Result<std::optional<FolderSummary>> MailBackend::summarizeFolder(const QStringList & /*folder*/)
{
    return std::optional<FolderSummary>();
}

bool MailBackend::forgetFolderLists() const
{
    return false;
}

bool MailBackend::mayList(const QStringList & /*folder*/, const QString & /*entryId*/)
{
    return true;
}

void MailBackend::readAhead(const QList<MessageLocation> & /*where*/) {}

QStringList MailBackend::takeNotices()
{
    return {};
}

QStringList MailBackend::takeRecoveries() { return {}; }

} // namespace zym::mail
