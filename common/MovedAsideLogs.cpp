// MovedAsideLogs: the logs a program moved aside beside its log, kept to a bound.
#include "common/MovedAsideLogs.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace zym {

// Bounds how many moved-aside logs stay beside a log. The folder is listed, names of the archive
// pattern that are plain files are sorted by the time they spell, and those past the bound are
// removed through the same handle. File times play no part, so a renamed file ranks by its new
// name.
bool isPlainFileIn(const files::FolderHandle &folder, const QString &name)
{
    const Result<std::optional<files::FolderHandle::Entry>> there = folder.look(name);
    return there && there.value() && there.value()->kind == files::FolderHandle::Entry::Kind::File;
}

void keepNewestMovedAsideLogs(const files::FolderHandle &folder, const QString &logName, qsizetype most,
                              const QStringList &keep)
{
    const Result<QStringList> present = folder.names();
    if (!present)
        return;
    // A name shorter than four characters gives an empty base; left() with a negative count would
    // return the whole name.
    const QString base = QRegularExpression::escape(logName.left(qMax<qsizetype>(0, logName.size() - 4)));
    const QRegularExpression archived(QStringLiteral("^%1(\\d\\d)(\\d\\d)(\\d\\d) (\\d{6})(?:_(\\d{1,9}))?\\.txt$").arg(base));
    // Newest first by the time in their names (yymmddhhnnss, then the number after "_").
    QList<std::pair<QString, QString>> archives;
    for (const QString &entry : present.value()) {
        const QRegularExpressionMatch match = archived.match(entry);
        if (!match.hasMatch() || !isPlainFileIn(folder, entry))
            continue;
        // Day and year change places so that text order is time order: "Log2131226 103005_2.txt"
        // beside "Log2.txt" gives "261213", "103005", "000000002". Padding puts _10 after _2, and
        // a name without a number before both.
        const QString order = match.captured(3) + match.captured(2) + match.captured(1) + match.captured(4) +
                              match.captured(5).rightJustified(9, QLatin1Char('0'));
        archives.append({order, entry});
    }
    std::sort(archives.begin(), archives.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Names in keep still take up places among the newest; older ones stay on top of the bound. A
    // removal that fails is passed over.
    for (qsizetype i = most; i < archives.size(); ++i) {
        if (!keep.contains(archives.at(i).second))
            (void)folder.remove(archives.at(i).second);
    }
}

} // namespace zym
