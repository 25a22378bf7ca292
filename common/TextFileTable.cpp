// TextFileTable: opening, writing and closing text files by number.
#include "common/TextFileTable.h"

#include <QFile>
#include <QFileInfo>

namespace zym {

// Both are defaulted here rather than in the header, because deleting the QFile held by a
// unique_ptr needs the full type, which the header only forward-declares.
TextFileTable::TextFileTable() = default;
TextFileTable::~TextFileTable() = default;

TextFileTable &TextFileTable::instance()
{
    static TextFileTable table;
    return table;
}

Result<int> TextFileTable::open(const QString &path, Mode mode)
{
    // Takes the lowest free number, so a closed one is used again: with 1 and 3 open, the next
    // file gets 2. A number kept after close may therefore come to mean another file.
    int number = 1;
    while (number <= kMaxFiles && m_files.count(number) > 0)
        ++number;
    if (number > kMaxFiles)
        return makeError(QStringLiteral("Too many files are open"));
    if (QFileInfo(path).isDir())
        return makeError(QStringLiteral("\"%1\" is a folder, not a file").arg(path));

    auto file = std::make_unique<QFile>(path);
    QIODevice::OpenMode flags;
    switch (mode) {
    case Mode::Input:
        flags = QIODevice::ReadOnly;
        break;
    case Mode::Output:
        flags = QIODevice::WriteOnly | QIODevice::Truncate;
        break;
    case Mode::Append:
        flags = QIODevice::WriteOnly | QIODevice::Append;
        break;
    }
    if (!file->open(flags))
        return makeError(file->errorString());
    // Only a file that opened is entered; after a failure the number stays free.
    m_files.emplace(number, std::move(file));
    return number;
}

Status TextFileTable::printLine(int number, const QString &text)
{
    const auto it = m_files.find(number);
    if (it == m_files.end())
        return makeError(QStringLiteral("Bad file number %1").arg(number));
    QFile &file = *it->second;
    if (!file.isWritable())
        return makeError(QStringLiteral("File %1 is open for reading only").arg(file.fileName()));
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    // The count is compared in UTF-8 bytes, not characters. Flushing each line makes a failed
    // write show up here instead of at close.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return makeError(file.errorString());
    return {};
}

// Erasing the entry destroys the QFile, which closes it.
void TextFileTable::close(int number) { m_files.erase(number); }

bool TextFileTable::isOpen(int number) const { return m_files.count(number) > 0; }

} // namespace zym
