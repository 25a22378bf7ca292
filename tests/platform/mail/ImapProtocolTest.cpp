// Tests of the IMAP pieces that need no server: responses, commands, mailbox names, entry ids, addresses, dates and flags.
#include "platform/mail/ImapBackend.h"
#include "platform/mail/ImapCommand.h"
#include "platform/mail/ImapConnection.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/ImapMailboxName.h"
#include "platform/mail/ImapResponse.h"
#include "platform/mail/LineEndDigest.h"
#include "platform/mail/MailError.h"
#include "tests/platform/mail/MailTestSupport.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace zym::mail::test {
namespace {

// Each raw line goes through ImapResponse::parse and its five parts are compared one by one. A
// part the line does not have comes back empty: an untagged line has no tag, and a continuation
// has neither status nor code. The code is kept without its square brackets, and the text without
// the closing CR LF.
TEST(ImapResponseTest, StatusResponsesKeepTheirCodeAndText)
{
    struct Case {
        const char *raw;
        ImapResponse::Type type;
        const char *tag;
        const char *status;
        const char *code;
        const char *text;
    };
    // The row with "ok" shows that the status is folded to upper case while parsing, so code that
    // tests for "OK" need not care how a server spells it.
    const Case cases[] = {
        {"* OK [CAPABILITY IMAP4rev1 LITERAL+ AUTH=PLAIN] Dovecot ready.\r\n", ImapResponse::Type::Untagged, "", "OK",
         "CAPABILITY IMAP4rev1 LITERAL+ AUTH=PLAIN", "Dovecot ready."},
        {"Z7 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n", ImapResponse::Type::Tagged, "Z7", "NO",
         "AUTHENTICATIONFAILED", "Authentication failed."},
        // A code may hold a list, and the text may hold what would not parse as values.
        {"* OK [PERMANENTFLAGS (\\Answered \\Seen \\*)] Flags (\"permitted\"\r\n", ImapResponse::Type::Untagged, "", "OK",
         "PERMANENTFLAGS (\\Answered \\Seen \\*)", "Flags (\"permitted\""},
        {"Z2 ok Done\r\n", ImapResponse::Type::Tagged, "Z2", "OK", "", "Done"},
        {"* BYE Disconnected for inactivity.\r\n", ImapResponse::Type::Untagged, "", "BYE", "", "Disconnected for inactivity."},
        {"+ Ready for literal data\r\n", ImapResponse::Type::Continuation, "", "", "", "Ready for literal data"},
        {"Z9 OK [COPYUID 1797243883 4 12] Moved UIDs.\r\n", ImapResponse::Type::Tagged, "Z9", "OK", "COPYUID 1797243883 4 12",
         "Moved UIDs."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        Result<ImapResponse> parsed = ImapResponse::parse(QByteArray(c.raw));
        // ASSERT rather than EXPECT: the lines below read value(), which a failed parse does not
        // have.
        ASSERT_TRUE(parsed) << parsed.errorText().toStdString();
        EXPECT_EQ(parsed.value().type, c.type);
        EXPECT_EQ(parsed.value().tag, QByteArray(c.tag));
        EXPECT_EQ(parsed.value().status, QByteArray(c.status));
        EXPECT_EQ(parsed.value().code, QByteArray(c.code));
        EXPECT_EQ(parsed.value().text, QByteArray(c.text));
    }
    // The code stays one string in the response and is split at its spaces on request. "COPYUID
    // 1797243883 4 12" gives the name COPYUID and three arguments: the UIDVALIDITY of the target,
    // the old UID 4 and the new UID 12.
    const ImapResponse copy = ImapResponse::parse("Z9 OK [COPYUID 1797243883 4 12] Moved UIDs.\r\n").value();
    EXPECT_EQ(copy.codeName(), QByteArray("COPYUID"));
    EXPECT_EQ(copy.codeArguments(), (QList<QByteArray>{"1797243883", "4", "12"}));
}

TEST(ImapResponseTest, FetchDataWithALiteralHeaderBlock)
{
    // The header holds bytes that would be syntax outside a literal: a closing bracket, a lone
    // quote, and "{5}" at a line end, which looks like the announcement of another literal. The
    // parser gets past them only by counting bytes.
    const QByteArray header = "Subject: a ) and a \"quote\r\nX-A: {5}\r\n\r\n";
    // The size is computed, not typed, so the header can be edited freely; here it announces {39}.
    // The bracket after the 39 bytes closes the FETCH list, so a count that is off by one breaks
    // the parse.
    const QByteArray raw = "* 12 FETCH (UID 34 FLAGS (\\Seen $Forwarded) INTERNALDATE \"14-Dec-2024 10:24:37 +0100\" "
                           "BODY[HEADER] {" +
                           QByteArray::number(header.size()) + "}\r\n" + header + ")\r\n";
    Result<ImapResponse> parsed = ImapResponse::parse(raw);
    ASSERT_TRUE(parsed) << parsed.errorText().toStdString();
    const ImapResponse &r = parsed.value();
    EXPECT_EQ(r.number, 12);
    EXPECT_EQ(r.name, QByteArray("FETCH"));
    // The message number before FETCH goes to number, and the whole bracketed list is one value,
    // whose items are then looked up by name.
    ASSERT_EQ(r.values.size(), 1u);
    const ImapValue &items = r.values.front();
    // field() returns a pointer and ignores letter case, hence the check here before the next line
    // dereferences it.
    ASSERT_TRUE(items.field("uid"));
    EXPECT_EQ(items.field("UID")->number(), 34);
    ASSERT_TRUE(items.field("FLAGS"));
    ASSERT_EQ(items.field("FLAGS")->items.size(), 2u);
    EXPECT_TRUE(items.field("FLAGS")->items[0].isAtom("\\seen"));
    EXPECT_EQ(items.field("INTERNALDATE")->text, QByteArray("14-Dec-2024 10:24:37 +0100"));
    ASSERT_TRUE(items.field("BODY[HEADER]"));
    EXPECT_EQ(items.field("BODY[HEADER]")->text, header);
    // The whole item name has to match. If BODY[] were answered with the BODY[HEADER] item, a
    // header block would pass for a complete message.
    EXPECT_EQ(items.field("BODY[]"), nullptr);
}

TEST(ImapResponseTest, ListStatusAndSearchData)
{
    // Without the C++ escapes the mailbox is "Inbox/Client \"A\"" on the wire. The parser drops
    // the backslashes of the quoted string, so values[2] holds plain quotes.
    Result<ImapResponse> list = ImapResponse::parse("* LIST (\\Noselect \\HasChildren) \"/\" \"Inbox/Client \\\"A\\\"\"\r\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(list.value().name, QByteArray("LIST"));
    ASSERT_EQ(list.value().values.size(), 3u);
    EXPECT_TRUE(list.value().values[0].isList());
    EXPECT_EQ(list.value().values[1].text, QByteArray("/"));
    EXPECT_EQ(list.value().values[2].text, QByteArray("Inbox/Client \"A\""));

    // A server without folder levels sends NIL as the separator, which has to be told apart from a
    // text. The mailbox name comes as a five-byte literal, so this one response spans two lines.
    Result<ImapResponse> flat = ImapResponse::parse("* LIST () NIL {5}\r\nINBOX\r\n");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat.value().values[1].kind, ImapValue::Kind::Nil);
    EXPECT_EQ(flat.value().values[2].text, QByteArray("INBOX"));

    // values[0] is the mailbox and values[1] the list of name and number pairs, read with the same
    // field() as the items of a FETCH.
    Result<ImapResponse> status = ImapResponse::parse("* STATUS \"Sent Items\" (MESSAGES 2 UIDNEXT 7 UIDVALIDITY 99)\r\n");
    ASSERT_TRUE(status);
    EXPECT_EQ(status.value().values[1].field("UIDNEXT")->number(), 7);

    Result<ImapResponse> search = ImapResponse::parse("* SEARCH 3 9 12\r\n");
    ASSERT_TRUE(search);
    ASSERT_EQ(search.value().values.size(), 3u);
    EXPECT_EQ(search.value().values[2].number(), 12);
}

TEST(ImapResponseTest, BrokenResponsesAreErrorsNotCrashes)
{
    // In the second row the literal announces 10 bytes, but only 8 follow: "short", the bracket
    // and CR LF. The parser has to check the announced size against what is left before it cuts
    // the literal out.
    const char *const cases[] = {
        "* 1 FETCH (UID 3\r\n",                 // list not closed
        "* 1 FETCH (BODY[] {10}\r\nshort)\r\n", // literal cut short
        "* LIST () \"/\" \"open\r\n",           // quoted string not closed
        "Z1 MAYBE fine\r\n",                    // no status
        "\r\n",
        "* OK [CODE never closed\r\n",
    };
    for (const char *raw : cases) {
        SCOPED_TRACE(raw);
        Result<ImapResponse> parsed = ImapResponse::parse(QByteArray(raw));
        EXPECT_FALSE(parsed);
    }
    // Lists nested beyond reason stop the reading instead of the stack.
    QByteArray deep = "* 1 FETCH " + QByteArray(5000, '(') + QByteArray(5000, ')') + "\r\n";
    // The brackets balance, 5000 each way, so the error can come only from a limit on depth and
    // not from a list left open.
    EXPECT_FALSE(ImapResponse::parse(deep));
}

TEST(ImapCommandTest, StringsThatCannotBeQuotedGoAsLiterals)
{
    ImapCommand command("LOGIN", ImapCommand::Kind::Changing);
    // The user name can still be sent quoted, with a backslash before each quote and backslash.
    // The password cannot: inside a quoted string its CR LF would end the command, and the server
    // would read "Z2 DELETE INBOX" as the next one.
    command.string("pat \"the\" user\\").string("pässword\r\nZ2 DELETE INBOX");
    const QList<ImapCommand::Piece> sync = command.wire("Z1", false);
    // The false asks for synchronising literals. The command is cut after the announcement because
    // the client has to wait there for the server's continuation; the literal and the rest of the
    // line follow as pieces of their own.
    ASSERT_EQ(sync.size(), 3);
    // The announced size counts UTF-8 bytes, not characters: "pässword" is 9 bytes, CR LF 2 and
    // the rest 15, so the first piece ends in {26}.
    const QByteArray passwordBytes = QStringLiteral("pässword\r\nZ2 DELETE INBOX").toUtf8();
    EXPECT_EQ(sync[0].text, "Z1 LOGIN \"pat \\\"the\\\" user\\\\\" {" + QByteArray::number(passwordBytes.size()) + "}\r\n");
    EXPECT_TRUE(sync[1].literal);
    EXPECT_EQ(sync[1].text, passwordBytes);
    EXPECT_EQ(sync[2].text, QByteArray("\r\n"));

    // With true the size is written {26+}, the LITERAL+ form, after which the client may go on
    // sending without waiting.
    const QList<ImapCommand::Piece> plus = command.wire("Z1", true);
    EXPECT_TRUE(plus[0].text.endsWith("+}\r\n"));
}

TEST(ImapMailboxNameTest, ModifiedUtf7BothWays)
{
    // "é" is U+00E9, the bytes 00 E9 in UTF-16, which Base64 writes as "AOk" without padding, set
    // between "&" and "-". A plain ampersand becomes "&-", and a comma takes the place of Base64's
    // slash, as in "&U,BTFw-".
    const struct {
        const char16_t *text;
        const char *wire;
    } cases[] = {
        {u"Sent Items", "Sent Items"},
        {u"R&D", "R&-D"},
        {u"Café Ltd", "Caf&AOk- Ltd"},
        {u"Maître", "Ma&AO4-tre"},
        {u"日本語", "&ZeVnLIqe-"},
        {u"~peter/mail/台北/日本語", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(ImapMailboxName::encode(text), QByteArray(c.wire));
        EXPECT_EQ(ImapMailboxName::decode(c.wire), text);
    }
    // A faulty name is not an error. "&-" is still read as an ampersand, while "&ZZ", which has no
    // closing "-", stays as it is, so such a folder can still be shown.
    EXPECT_EQ(ImapMailboxName::decode("broken&-run&ZZ"), QStringLiteral("broken&run&ZZ"));
}

TEST(ImapEntryIdTest, TheKeySurvivesLineEndsAndTheFlagRequestButTellsCopiesApart)
{
    const QByteArray header = "Received: from a by b\r\nMessage-ID: <abc.123@mail.example>\r\nSubject: Hi\r\n\r\n";
    // The key starts with the Message-ID, without its angle brackets, in upper-case hex, and a
    // digest of the header follows. searchText turns the hex back into the text a server can be
    // asked for.
    const QString id = ImapEntryId::keyOf(header);
    EXPECT_TRUE(id.startsWith(QString::fromLatin1(QByteArray("abc.123@mail.example").toHex().toUpper())));
    EXPECT_EQ(ImapEntryId::searchText(id), QByteArray("abc.123@mail.example"));

    QByteArray lf = header;
    lf.replace("\r\n", "\n");
    EXPECT_EQ(ImapEntryId::keyOf(lf), id);
    // The flag field is left out of the digest together with its folded continuation line. Without
    // that, saving a flag request would give the message another key and earlier ids would no
    // longer lead to it.
    const QByteArray flagged = "Received: from a by b\r\nMessage-ID: <abc.123@mail.example>\r\nSubject: Hi\r\n"
                               "X-Message-Flag: FILED\r\n\tfolded\r\n\r\n";
    EXPECT_EQ(ImapEntryId::keyOf(flagged), id);

    // This copy lacks the Received line, so the digest differs although the Message-ID is the
    // same. A search by Message-ID finds both messages, and the whole key then tells them apart.
    const QByteArray sentCopy = "Message-ID: <abc.123@mail.example>\r\nSubject: Hi\r\n\r\n";
    EXPECT_NE(ImapEntryId::keyOf(sentCopy), id);
    EXPECT_EQ(ImapEntryId::searchText(ImapEntryId::keyOf(sentCopy)), QByteArray("abc.123@mail.example"));
}

TEST(ImapEntryIdTest, MessagesWithoutAPlainMessageIdHaveTheDigestAlone)
{
    // No Message-ID, one with bytes outside ASCII, and one with a quote in it: in all three the
    // hex part is left out and the key is just the digest, so there is no text to search for.
    for (const QByteArray &header : {QByteArray("Subject: none\r\n\r\n"), QByteArray("Message-ID: <caf\xc3\xa9@x>\r\n\r\n"),
                                     QByteArray("Message-ID: <\"q\"@x>\r\n\r\n")}) {
        const QString id = ImapEntryId::keyOf(header);
        EXPECT_EQ(id.size(), ImapEntryId::kDigestDigits);
        EXPECT_TRUE(ImapEntryId::searchText(id).isEmpty());
    }
    // A long Message-ID is searched for by its start; the id stays a file name.
    const QByteArray longId = "Message-ID: <" + QByteArray(300, 'x') + "@x>\r\n\r\n";
    const QString id = ImapEntryId::keyOf(longId);
    // Two hex digits for each byte kept, then the digest. The Message-ID is cut at
    // kMaxMessageIdBytes, so the search text is only its start and may match other messages too.
    EXPECT_EQ(id.size(), 2 * ImapEntryId::kMaxMessageIdBytes + ImapEntryId::kDigestDigits);
    EXPECT_EQ(ImapEntryId::searchText(id), QByteArray(ImapEntryId::kMaxMessageIdBytes, 'x'));
    // Ids of other stores carry nothing to search for.
    EXPECT_TRUE(ImapEntryId::searchText(QStringLiteral("1767254400.M1P2Q3.host")).isEmpty());
}

// Two messages of the very same text differ in their places, and so in their ids; the key of the
// header and the place come back out of an id, and an id of the earlier form (the key alone) is
// read as a key without a place.
TEST(ImapEntryIdTest, TheIdNamesThePlaceSoThatMessagesOfOneTextDiffer)
{
    const QByteArray header = "Message-ID: <same@x>\r\nSubject: build passed\r\n\r\n";
    const QStringList inbox{QStringLiteral("INBOX")};
    // The two ids differ in the UID alone, 7 and 8; the third id, for Sent Items, differs from the
    // first in the folder alone.
    const QString first = ImapEntryId::make(header, inbox, 1700000000, 7);
    const QString second = ImapEntryId::make(header, inbox, 1700000000, 8);
    const QString sent = ImapEntryId::make(header, {QStringLiteral("Sent Items")}, 1700000000, 7);
    EXPECT_NE(first, second);
    EXPECT_NE(first, sent);
    EXPECT_EQ(ImapEntryId::make(header, {QStringLiteral("Inbox")}, 1700000000, 7), first) << "INBOX in any letter case";

    const ImapEntryId::Parts parts = ImapEntryId::parse(second);
    EXPECT_EQ(parts.key, ImapEntryId::keyOf(header));
    EXPECT_EQ(parts.folderKey, ImapEntryId::folderKey(inbox));
    EXPECT_EQ(parts.uidValidity, 1700000000u);
    EXPECT_EQ(parts.uid, 8u);
    EXPECT_TRUE(parts.placed());

    // A bare key still parses, but placed() is false, so a caller has to look for the message
    // instead of going straight to a folder and UID.
    const ImapEntryId::Parts earlier = ImapEntryId::parse(ImapEntryId::keyOf(header));
    EXPECT_EQ(earlier.key, ImapEntryId::keyOf(header));
    EXPECT_FALSE(earlier.placed());
    // An id is taken whole or not at all. Besides a foreign id and an empty one, this refuses a
    // part too many, the UID 0, which IMAP does not give out, and hex digits in lower case.
    for (const QString &bad : {QStringLiteral("1767254400.M1P2Q3.host"), QString(), first + QStringLiteral("-1"),
                               first.left(first.lastIndexOf(QLatin1Char('-'))) + QStringLiteral("-0"),
                               first.toLower()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_TRUE(ImapEntryId::parse(bad).key.isEmpty());
    }
    // The longest id still leaves room for a file name of it.
    const QByteArray longest = "Message-ID: <" + QByteArray(300, 'x') + "@x>\r\n\r\n";
    // Everything is at its largest: an overlong Message-ID, a folder name of 200 letters and both
    // numbers at the 32-bit maximum. The 4 leaves room for an extension such as ".eml" within the
    // 255 that file systems commonly allow.
    EXPECT_LE(ImapEntryId::make(longest, {QString(200, QLatin1Char('f'))}, 4294967295u, 4294967295u).size() + 4, 255);
}

TEST(ImapEndpointTest, ServerSettings)
{
    struct Case {
        const char *text;
        bool ok;
        const char *host;
        int port;
        bool implicitTls;
    };
    // Port 993, given or assumed, means TLS from the first byte; the other ports here start plain.
    // An IPv6 address without square brackets is taken whole, so "fe80::1" is not a host with port
    // 1; giving a port needs the brackets. Spaces around the text are dropped, but one inside it
    // is an error.
    const Case cases[] = {
        {"mail.example.com", true, "mail.example.com", 993, true},
        {" mail.example.com:143 ", true, "mail.example.com", 143, false},
        {"127.0.0.1:14399", true, "127.0.0.1", 14399, false},
        {"[::1]:993", true, "::1", 993, true},
        {"fe80::1", true, "fe80::1", 993, true},
        {"", false, "", 0, false},
        {"mail.example.com:0", false, "", 0, false},
        {"mail.example.com:70000", false, "", 0, false},
        {"mail.example.com:imap", false, "", 0, false},
        {"mail example.com", false, "", 0, false},
        {"user@mail.example.com", false, "", 0, false},
        {"[::1", false, "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Result<ImapEndpoint> parsed = ImapEndpoint::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.ok(), c.ok);
        if (!c.ok) {
            // A setting that cannot be read gets the same error code as a refused log-on, so
            // callers handle both in one place.
            EXPECT_EQ(mailError(parsed.error()), MailError::LogonFailed);
            continue;
        }
        EXPECT_EQ(parsed.value().host, QString::fromUtf8(c.host));
        EXPECT_EQ(parsed.value().port, c.port);
        EXPECT_EQ(parsed.value().implicitTls, c.implicitTls);
    }
}

TEST(ImapConnectionTest, OnlyThisComputerIsReachedWithoutTls)
{
    EXPECT_TRUE(ImapConnection::mayStayPlain(QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_TRUE(ImapConnection::mayStayPlain(QHostAddress(QStringLiteral("127.0.1.1"))));
    EXPECT_TRUE(ImapConnection::mayStayPlain(QHostAddress(QStringLiteral("::1"))));
    EXPECT_FALSE(ImapConnection::mayStayPlain(QHostAddress(QStringLiteral("192.168.1.20"))));
    EXPECT_FALSE(ImapConnection::mayStayPlain(QHostAddress(QStringLiteral("10.0.0.1"))));
    EXPECT_FALSE(ImapConnection::mayStayPlain(QHostAddress(QStringLiteral("2001:db8::1"))));
}

TEST(ImapBackendTest, ChildFoldersFromAListReply)
{
    // INBOX matches in any letter case, so "Inbox/Client" repeats the first row, but names below
    // it are case-sensitive and "client" is a folder of its own. The doubled backslashes are C++
    // and IMAP escapes: "A\\\\2fB" here reaches childrenFromList as A\2fB.
    const char *const lines[] = {
        "* LIST (\\HasChildren) \"/\" INBOX/Client\r\n",
        "* LIST (\\Noselect \\HasChildren) \"/\" Inbox/Client\r\n",       // the same folder listed again
        "* LIST (\\HasNoChildren) \"/\" \"INBOX/Caf&AOk- A\\\\2fB\"\r\n", // "Café A/B" as the Maildir layer names it
        "* LIST (\\HasNoChildren) \"/\" INBOX/Client/Deeper\r\n",           // not a child
        "* LIST (\\NonExistent) \"/\" INBOX/Gone\r\n",
        "* LIST () \"/\" \"Sent Items\"\r\n",                                 // not below INBOX
        "* LIST (\\HasNoChildren) \"/\" INBOX/client\r\n",                 // another folder, named in lower case
    };
    std::vector<ImapResponse> data;
    for (const char *line : lines)
        data.push_back(ImapResponse::parse(line).value());
    // Children keep the order of the reply, without repeats. The stored name stays as the server
    // spells it, for later commands; the display name is decoded twice, first from modified UTF-7
    // and then from the \2f escape.
    const QList<FolderEntry> children = ImapBackend::childrenFromList("INBOX", '/', data);
    QStringList stored;
    QStringList shown;
    for (const FolderEntry &e : children) {
        stored << e.storedName;
        shown << e.displayName;
    }
    EXPECT_EQ(stored, (QStringList{QStringLiteral("Client"), QStringLiteral("Caf&AOk- A\\2fB"), QStringLiteral("client")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Client"), QStringLiteral("Café A/B"), QStringLiteral("client")}));

    std::vector<ImapResponse> top{ImapResponse::parse("* LIST (\\HasChildren) \"/\" INBOX\r\n").value()};
    // An empty parent asks for the top level. There INBOX is displayed as "Inbox", while the
    // stored name keeps the server's spelling.
    const QList<FolderEntry> root = ImapBackend::childrenFromList(QByteArray(), '/', top);
    ASSERT_EQ(root.size(), 1);
    EXPECT_EQ(root.first().storedName, QStringLiteral("INBOX"));
    EXPECT_EQ(root.first().displayName, QStringLiteral("Inbox"));
}

TEST(ImapBackendTest, InternalDatesAndFlags)
{
    // IMAP pads a one-digit day with a space. 09:05:07 at +0100 is 08:05:07 UTC, and that is how
    // formatInternalDate writes it back, with a two-digit day.
    const QDateTime parsed = ImapBackend::parseInternalDate(" 4-Mar-2026 09:05:07 +0100");
    ASSERT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.toUTC(), QDateTime(QDate(2026, 3, 4), QTime(8, 5, 7), QTimeZone::utc()));
    EXPECT_EQ(ImapBackend::formatInternalDate(parsed), QByteArray("04-Mar-2026 08:05:07 +0000"));
    // A day that does not exist makes the date invalid; it does not roll over into March.
    EXPECT_FALSE(ImapBackend::parseInternalDate("31-Feb-2026 09:05:07 +0100").isValid());
    EXPECT_FALSE(ImapBackend::parseInternalDate("yesterday").isValid());

    // The letters are those of Maildir file names, in alphabetical order: F flagged, P forwarded,
    // R answered, S seen. Flags match in any letter case, and $Junk, which has no letter here, is
    // dropped.
    EXPECT_EQ(ImapBackend::flagLetters({"\\Seen", "\\FLAGGED", "$Forwarded", "$Junk", "\\Answered"}), QStringLiteral("FPRS"));
    // The order of the result does not follow the input: "SF" still gives \Flagged first.
    EXPECT_EQ(ImapBackend::imapFlags(QStringLiteral("SF")), QByteArray("\\Flagged \\Seen"));
    EXPECT_EQ(ImapBackend::imapFlags(QString()), QByteArray());
}

// Whatever the pieces, the digest is the one of the whole text with CR LF read as LF, also where a
// CR ends one piece and its LF starts the next.
TEST(LineEndDigestTest, PiecesOfAnySizeGiveTheDigestOfTheTextWithLfLineEnds)
{
    // The second text mixes the cases: a lone CR stays, CR LF becomes LF, a lone LF stays, and so
    // does the CR at the very end. That last CR is held back in case an LF follows, so result()
    // has to add it.
    const QByteArray texts[] = {"a\r\nb\r\n", "\r\r\n\n\r", "line\r", "\r\n\r\n", "no end", ""};
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toStdString());
        QByteArray lf = text;
        lf.replace("\r\n", "\n");
        const QByteArray expected = QCryptographicHash::hash(lf, QCryptographicHash::Sha256);
        // The two cut points give every split into three pieces, empty ones included. With both
        // cuts at 2, "a\r\nb\r\n" arrives as "a\r", nothing, "\nb\r\n": the empty piece in the
        // middle must not make the digest forget the waiting CR.
        for (qsizetype first = 0; first <= text.size(); ++first) {
            for (qsizetype second = first; second <= text.size(); ++second) {
                LineEndDigest digest;
                digest.add(text.left(first));
                digest.add(text.mid(first, second - first));
                digest.add(text.mid(second));
                EXPECT_EQ(digest.result(), expected) << "split at " << first << " and " << second;
            }
        }
        // The same text with LF line ends has the same digest.
        if (!lf.contains("\r\n")) {
            // Left out where the converted text still holds a CR LF, as "\r\r\n\n\r" does: feeding
            // that in again would convert it a second time and rightly give another digest.
            LineEndDigest asLf;
            asLf.add(lf);
            EXPECT_EQ(asLf.result(), expected);
        }
    }
}

} // namespace
} // namespace zym::mail::test
