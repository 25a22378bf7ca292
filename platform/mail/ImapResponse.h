// ImapResponse: one response of an IMAP server (a line with its literals) read into atoms, strings and lists.
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace zym::mail {

// A value of a response: an atom (flags such as "\Seen" and section names such as "BODY[HEADER]"
// included), a number, a string (quoted or literal, its bytes as sent), NIL, or a parenthesised list.
struct ImapValue {
    enum class Kind { Atom, Number, String, Nil, List };

    Kind kind = Kind::Nil;
    QByteArray text;              // the atom, the number's digits or the string's bytes
    std::vector<ImapValue> items; // a list's members

    bool isAtom(const char *word) const;   // an atom equal to word, without case
    bool isList() const { return kind == Kind::List; }
    qint64 number() const;                 // a number's value; -1 for anything else
    // In a list of name and value pairs (a FETCH or STATUS list): the value after the atom name
    // (compared without case); nullptr when the list has no such name.
    const ImapValue *field(const char *name) const;
};

struct ImapResponse {
    enum class Type { Untagged, Tagged, Continuation };

    Type type = Type::Untagged;
    QByteArray tag;            // a tagged response's tag
    // A status response (tagged, or an untagged OK, NO, BAD, BYE or PREAUTH):
    QByteArray status;         // upper-cased; empty for data responses
    QByteArray code;           // the response code between "[" and "]" as sent ("UIDVALIDITY 3857529045")
    QByteArray text;           // the rest of the line, for people
    // Untagged data ("* 12 FETCH (...)", "* LIST (...) "/" INBOX"):
    qint64 number = -1;        // the message number or count before the name; -1 when none
    QByteArray name;           // upper-cased: FETCH, EXISTS, LIST, STATUS, SEARCH, CAPABILITY, ...
    std::vector<ImapValue> values; // what follows the name

    bool isStatus() const { return !status.isEmpty(); }
    bool isOk() const { return status == "OK"; }
    // The first word of the response code, upper-cased ("UIDVALIDITY"), and the words after it.
    QByteArray codeName() const;
    QList<QByteArray> codeArguments() const;
    // What the server said, for a message: "[code] text", or the status word alone.
    QString describe() const;

    // Reads one complete response: its line and each literal ("{n}" CR LF and n bytes) in place.
    // Anything that does not follow the protocol's syntax is an error that says where.
    static Result<ImapResponse> parse(const QByteArray &raw);
};

} // namespace zym::mail
