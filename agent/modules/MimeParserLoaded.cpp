// MimeParserLoaded: the agent's message parser, from its module, loaded on first use.
#include "agent/modules/CarriedModule.h"
#include "agent/modules/MailPartsEntry.h"

#include <unistd.h>

namespace zym::mail {

namespace {

// Loaded once for the process, by the first thread that parses; the others wait for it.
const Result<const MimeParserEntry *> &parser()
{
    static const Result<const MimeParserEntry *> loaded = loadCarriedModule<MimeParserEntry>(kMimeModule);
    return loaded;
}

QString parserMissing()
{
    return QStringLiteral("the message reader cannot be loaded: ") + parser().errorText();
}

ParsedMessage unparsed()
{
    ParsedMessage none;
    none.problem = parserMissing();
    none.headers.problem = none.problem;
    return none;
}

} // namespace

ParsedHeaders MimeParser::parseHeaders(const QByteArray &headerBlock)
{
    if (const auto &loaded = parser())
        return loaded.value()->parseHeaders(headerBlock);
    return unparsed().headers;
}

ParsedMessage MimeParser::parseMessage(const QByteArray &message)
{
    if (const auto &loaded = parser())
        return loaded.value()->parseMessage(message);
    return unparsed();
}

ParsedMessage MimeParser::parseMessageFile(int fd)
{
    if (const auto &loaded = parser())
        return loaded.value()->parseMessageFile(fd);
    ::close(fd);
    return unparsed();
}

QByteArray MimeParser::encodeWords(const QString &line)
{
    if (const auto &loaded = parser())
        return loaded.value()->encodeWords(line);
    // What the parser gives for a line it cannot encode.
    return line.toUtf8();
}

} // namespace zym::mail
