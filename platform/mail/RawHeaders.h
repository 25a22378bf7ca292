// RawHeaders: changes to a message's header block made on its bytes, so the rest of the file stays as it was.
#pragma once

#include <QByteArray>

namespace zym::mail {

class RawHeaders {
public:
    // The length of the header block: the offset just past the blank line that ends it, or the
    // whole length when the message has no blank line.
    static qsizetype headerBlockLength(const QByteArray &message);
    // True when the header block is complete (a blank line ends it) within data.
    static bool hasHeaderEnd(const QByteArray &data);

    // Removes every field of that name (without case, with its folded lines) and, when value
    // is not null, adds "name: value" at the end of the header block in the message's own line
    // ends. The value must be one line, already encoded for a header.
    static QByteArray setField(const QByteArray &message, const QByteArray &name, const QByteArray &value);

    // Joins each run of adjacent base64 encoded words of one charset into a single encoded word
    // when a word before the last ends in padding ("=?koi8-r?B?896j1CA=?= =?koi8-r?B?zsEg...?=").
    // Such runs mean the same either way, but GMime 3.2 decodes only the first word of them and
    // drops the rest of the subject or name. Everything else is returned unchanged.
    static QByteArray joinSplitEncodedWords(const QByteArray &data);
};

} // namespace zym::mail
