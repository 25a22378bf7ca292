// Version texts: the compiled-in version and the scan of a program file for its marker.
#include "platform/version/VersionReader.h"

#include "platform/version/VersionMarker.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace zym {

namespace {

// A version longer than this is no version: the bytes only happen to follow the prefix.
constexpr qsizetype kMaxVersionLength = 64;

enum class MarkerScan { Found, Invalid, Incomplete };

bool isVersionCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' ||
           c == '+' || c == '_';
}

// Looks at the bytes after a prefix (the window's first size bytes from start on): a version and
// the end mark, something else, or too few bytes yet to tell.
MarkerScan scanVersion(const char *window, qsizetype size, qsizetype start, QString &version)
{
    const char end = ZYM_VERSION_MARKER_END[0];
    for (qsizetype at = start; at < size; ++at) {
        const char c = window[at];
        if (c == end) {
            if (at == start)
                return MarkerScan::Invalid;
            version = QString::fromLatin1(window + start, at - start);
            return MarkerScan::Found;
        }
        if (!isVersionCharacter(c) || at - start >= kMaxVersionLength)
            return MarkerScan::Invalid;
    }
    return MarkerScan::Incomplete;
}

// Where the prefix first stands whole in bytes[from, size); -1 when nowhere. Its first byte is
// looked for a block at a time (memchr), which takes a program of megabytes in a fraction of the
// time a general search does.
qsizetype findPrefix(const char *bytes, qsizetype from, qsizetype size, QByteArrayView prefix)
{
    const qsizetype lastStart = size - prefix.size();
    for (qsizetype at = from; at <= lastStart; ++at) {
        const void *first = std::memchr(bytes + at, prefix.front(), size_t(lastStart - at + 1));
        if (!first)
            return -1;
        at = static_cast<const char *>(first) - bytes;
        if (std::memcmp(bytes + at, prefix.data(), size_t(prefix.size())) == 0)
            return at;
    }
    return -1;
}

} // namespace

QString readVersionMarker(const QString &filePath)
{
    // Read straight into the window, chunk after chunk, with no buffer between: a launcher reads
    // the marker of a program of many megabytes more than once at every start.
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();

    const QByteArrayView prefix(ZYM_VERSION_MARKER_PREFIX);
    // What of a chunk may still begin a marker that the next one ends: at most the prefix, the
    // longest version and its end mark.
    constexpr qsizetype kCarried = sizeof(ZYM_VERSION_MARKER_PREFIX) + kMaxVersionLength + 1;
    QByteArray window(kCarried + kVersionMarkerChunkSize, Qt::Uninitialized);
    qsizetype held = 0;
    for (;;) {
        const qint64 got = file.read(window.data() + held, kVersionMarkerChunkSize);
        if (got < 0)
            return QString();
        const bool lastChunk = got == 0;
        held += got;
        const char *bytes = window.constData();

        // Bytes before keepFrom can no longer begin a marker; the rest waits for the next chunk.
        qsizetype keepFrom = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = findPrefix(bytes, from, held, prefix);
            if (at < 0) {
                keepFrom = std::clamp(held - (prefix.size() - 1), from, held);
                break;
            }
            QString version;
            const MarkerScan scan = scanVersion(bytes, held, at + prefix.size(), version);
            if (scan == MarkerScan::Found)
                return version;
            if (scan == MarkerScan::Incomplete) {
                keepFrom = at;
                break;
            }
            from = at + 1;
        }
        if (lastChunk)
            return QString();
        std::memmove(window.data(), window.constData() + keepFrom, size_t(held - keepFrom));
        held -= keepFrom;
    }
}

QString versionOfMarker(const char *marker)
{
    const QByteArray prefix(ZYM_VERSION_MARKER_PREFIX);
    const QByteArray text(marker);
    QString version;
    if (!text.startsWith(prefix) || scanVersion(text.constData(), text.size(), prefix.size(), version) != MarkerScan::Found)
        return QString();
    return version;
}

QString currentProgramVersion()
{
    return QStringLiteral(ZYM_PROGRAM_VERSION_TEXT);
}

QString currentFileVersion()
{
    return QStringLiteral(ZYM_FILE_VERSION_TEXT);
}

} // namespace zym
