// Version texts: the compiled-in version and the scan of a program file for its marker.
#include "platform/version/VersionReader.h"

#include "platform/version/VersionMarker.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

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

// Looks at the bytes after a prefix: a version and the end mark, something else, or too few bytes
// yet to tell.
MarkerScan scanVersion(const QByteArray &window, qsizetype start, QString &version)
{
    const char end = ZYM_VERSION_MARKER_END[0];
    for (qsizetype at = start; at < window.size(); ++at) {
        const char c = window.at(at);
        if (c == end) {
            if (at == start)
                return MarkerScan::Invalid;
            version = QString::fromLatin1(window.constData() + start, at - start);
            return MarkerScan::Found;
        }
        if (!isVersionCharacter(c) || at - start >= kMaxVersionLength)
            return MarkerScan::Invalid;
    }
    return MarkerScan::Incomplete;
}

} // namespace

QString readVersionMarker(const QString &filePath)
{
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();

    const QByteArray prefix(ZYM_VERSION_MARKER_PREFIX);
    QByteArray window;
    for (;;) {
        const QByteArray chunk = file.read(kVersionMarkerChunkSize);
        const bool lastChunk = chunk.isEmpty();
        window += chunk;

        // Bytes before keepFrom can no longer begin a marker; the rest waits for the next chunk.
        qsizetype keepFrom = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = window.indexOf(prefix, from);
            if (at < 0) {
                keepFrom = std::clamp(window.size() - (prefix.size() - 1), from, window.size());
                break;
            }
            QString version;
            const MarkerScan scan = scanVersion(window, at + prefix.size(), version);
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
        window.remove(0, keepFrom);
    }
}

QString versionOfMarker(const char *marker)
{
    const QByteArray prefix(ZYM_VERSION_MARKER_PREFIX);
    const QByteArray text(marker);
    QString version;
    if (!text.startsWith(prefix) || scanVersion(text, prefix.size(), version) != MarkerScan::Found)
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
