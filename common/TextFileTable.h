// TextFileTable: the text files a program holds open under file numbers, for line-by-line writing.
#pragma once

#include "platform/base/Result.h"

#include <QString>

#include <map>
#include <memory>

class QFile;

namespace zym {

// Files are known by a number from 1 to kMaxFiles; 0 stands for no file. One table serves the
// whole process (File_Open2, File_PrintLine and File_Close).
class TextFileTable {
public:
    enum class Mode { Input, Output, Append };
    static constexpr int kMaxFiles = 511;

    TextFileTable();
    ~TextFileTable();
    TextFileTable(const TextFileTable &) = delete;
    TextFileTable &operator=(const TextFileTable &) = delete;

    static TextFileTable &instance();

    // Input reads an existing file; Output writes from the start (creating or emptying the file);
    // Append writes at the end (creating the file). The number of the opened file.
    Result<int> open(const QString &path, Mode mode);
    // Writes the text and a line end (text is written as UTF-8).
    Status printLine(int number, const QString &text);
    // Closes the file; a number that is not open is ignored.
    void close(int number);
    bool isOpen(int number) const;
    int openCount() const { return static_cast<int>(m_files.size()); }

private:
    std::map<int, std::unique_ptr<QFile>> m_files;
};

} // namespace zym
