// MimeModule: the message parser's entry points, in the module that brings GMime.
#include "agent/modules/MailPartsEntry.h"

extern "C" __attribute__((visibility("default"))) const zym::MimeParserEntry *zymAgentMimeEntry()
{
    using zym::mail::MimeParser;
    static const zym::MimeParserEntry entry{MimeParser::parseHeaders, MimeParser::parseMessage,
                                            MimeParser::parseMessageFile, MimeParser::encodeWords};
    return &entry;
}
