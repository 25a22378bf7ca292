// FileContent: the digest and size of a file's bytes, and the adding of the fields that record them.
#include "common/FileContent.h"

#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/files/Sha256.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

// Reads a file's bytes into their SHA-256 digest and size, and adds the database fields that
// record them. contentOfFile opens a path, turns away what is not a plain file and leaves the
// reading to contentOfOpenFile, which also serves callers that hold a descriptor already.
// addContentFields works on the database alone and takes its list of fields from the caller.
Result<FileContent> contentOfOpenFile(int fd)
{
    files::Sha256 hash;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    FileContent content;
    for (;;) {
        // The position is the count of bytes hashed so far, so a short read just goes on from
        // there: after reads of 65536 and 100 bytes the next starts at 65636, and 0 bytes there
        // means the end.
        const ssize_t n = ::pread(fd, chunk.data(), static_cast<size_t>(chunk.size()), content.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return makeError(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        content.size += n;
    }
    content.sha256 = QString::fromLatin1(hash.result().toHex());
    return content;
}

Result<FileContent> contentOfFile(const QString &path)
{
    // Not waiting on a pipe put in the file's place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        return makeError(QStringLiteral("is a link, not a file"));
    if (fd < 0 && errno == ENOENT)
        return makeError(QStringLiteral("is not there"));
    if (fd < 0)
        return makeError(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    // Asked of the descriptor, not the path, so the kind tested is that of the very file read
    // below, even if the path has since been given to another.
    if (::fstat(fd, &st) != 0)
        return makeError(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    if (!S_ISREG(st.st_mode))
        return makeError(QStringLiteral("is not a file"));
    return contentOfOpenFile(fd);
}

Status addContentFields(Database &db, std::span<const TableField> fields)
{
    const auto missing = [&db, fields] {
        for (const TableField &f : fields) {
            if (!db.hasColumn(QStringLiteral("main"), QLatin1String(f.table), QLatin1String(f.field)))
                return true;
        }
        return false;
    };
    // Most runs find them all: only a file that lacks one is locked for writing.
    if (!missing())
        return Ok();
    Transaction txn(db);
    ZYM_TRY(txn.started());
    for (const TableField &f : fields) {
        // The whole list is gone through, fields already there included; only an error ends it,
        // and the bool inside the result is not looked at.
        const Result<bool> added =
            addMissingField(db, QLatin1String(f.table), QLatin1String(f.field), QLatin1String(f.definition));
        if (!added)
            return makeError(QStringLiteral("%1:%2 : %3").arg(QLatin1String(f.table), QLatin1String(f.field), added.errorText()));
    }
    return txn.commit();
}

} // namespace zym
