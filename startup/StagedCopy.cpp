// StagedCopy: files copied beside a folder, checked, and only then put in place all together.
#include "startup/StagedCopy.h"

#include "common/FileHelpers.h"
#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace zym {

namespace {

std::optional<QByteArray> sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

} // namespace

StagedCopy::StagedCopy(QString targetFolder, Copier copier)
    : m_targetFolder(withSlash(std::move(targetFolder))), m_copier(std::move(copier))
{
    if (!m_copier)
        m_copier = [](const QString &source, const QString &staged) {
            return files::copyFile(source, staged, files::Overwrite::No);
        };
}

StagedCopy::~StagedCopy() = default;

void StagedCopy::add(const QString &source, const QString &relativeTarget, const QString &note)
{
    const auto same = std::find_if(m_items.begin(), m_items.end(),
                                   [&](const Item &item) { return item.relative == relativeTarget; });
    if (same != m_items.end())
        m_items.erase(same);
    Item item;
    item.source = source;
    item.relative = relativeTarget;
    item.note = note;
    m_items.append(item);
}

Result<void> StagedCopy::fail(const Item &item, const QString &reason)
{
    m_failure = Failure{item.source, m_targetFolder + item.relative, reason};
    return makeError(reason);
}

Result<void> StagedCopy::stage(const std::function<void(const QString &note)> &progress)
{
    m_staged = false;
    m_failure = {};
    if (!files::folderExists(m_targetFolder))
        return fail(Item{}, QStringLiteral("The folder \"%1\" does not exist.").arg(m_targetFolder));
    m_staging = std::make_unique<QTemporaryDir>(m_targetFolder + QStringLiteral(".copydown-XXXXXX"));
    if (!m_staging->isValid())
        return fail(Item{}, QStringLiteral("Cannot make a staging folder in \"%1\": %2")
                                .arg(m_targetFolder, m_staging->errorString()));

    for (qsizetype i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        if (progress)
            progress(item.note);
        if (!isInsideEntry(item.relative))
            return fail(item, QStringLiteral("\"%1\" does not name a file inside the folder.").arg(item.relative));
        const QString destination = m_targetFolder + item.relative;
        if (!files::folderExists(fleGet_Path(destination)))
            return fail(item, QStringLiteral("The folder \"%1\" does not exist.").arg(fleGet_Path(destination)));
        if (files::folderExists(destination))
            return fail(item, QStringLiteral("A folder stands where the file \"%1\" should go.").arg(destination));
        item.staged = m_staging->filePath(QStringLiteral("new-%1").arg(i));
        item.backup = m_staging->filePath(QStringLiteral("old-%1").arg(i));
        const Status copied = m_copier(item.source, item.staged);
        if (!copied)
            return fail(item, copied.errorText());
        const std::optional<QByteArray> sourceHash = sha256Of(item.source);
        const std::optional<QByteArray> stagedHash = sha256Of(item.staged);
        if (!sourceHash || !stagedHash || *sourceHash != *stagedHash ||
            QFileInfo(item.source).size() != QFileInfo(item.staged).size())
            return fail(item, QStringLiteral("The copy of \"%1\" does not match its source.").arg(item.source));
    }
    m_staged = true;
    return {};
}

Result<void> StagedCopy::commit()
{
    if (!m_staged)
        return makeError(QStringLiteral("Nothing has been staged."));
    for (Item &item : m_items) {
        const QString destination = m_targetFolder + item.relative;
        if (files::fileExists(destination)) {
            const Status aside = files::moveFile(destination, item.backup);
            if (!aside) {
                const Item failed = item;
                rollBack();
                return fail(failed, aside.errorText());
            }
            item.replaced = true;
        }
        const Status placed = files::moveFile(item.staged, destination);
        if (!placed) {
            const Item failed = item;
            rollBack();
            return fail(failed, placed.errorText());
        }
        item.placed = true;
    }
    m_staged = false;
    m_staging.reset();
    return {};
}

void StagedCopy::rollBack()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        const QString destination = m_targetFolder + it->relative;
        if (it->placed) {
            (void)files::deleteFile(destination, files::Force::Yes);
            it->placed = false;
        }
        if (it->replaced) {
            (void)files::moveFile(it->backup, destination);
            it->replaced = false;
        }
    }
    m_staged = false;
}

} // namespace zym
