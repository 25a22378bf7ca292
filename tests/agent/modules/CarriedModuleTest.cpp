// Tests of loading a module from bytes the program holds: damaged bytes and a missing entry are
// errors that say why, and the real message-reader module parses as the linked parser does.
#include "agent/modules/CarriedModule.h"
#include "agent/modules/MailPartsEntry.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// Checks loading a module from memory against a real module file whose path is built in. The bytes
// are read from disk and wrapped with an entry name for the loader. One test expects an error from
// each unusable input, the other compares what the loaded parser returns with what the linked one
// returns for the same messages.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty array, so callers have to check for
    // that themselves.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CarriedModule carried(const QByteArray &bytes, const char *entryName)
{
    // Only pointers into bytes are kept, the end being one past the last byte, so the array must
    // outlive the returned value.
    return CarriedModule{"ZymTestModule", bytes.constData(), bytes.constData() + bytes.size(), entryName};
}

TEST(CarriedModule, WhatCannotBeLoadedIsAnErrorThatSaysWhy)
{
    const QByteArray mime = readFile(QStringLiteral(ZYM_MIME_MODULE));
    // Without this, an unreadable module file would let the "another entry" case pass for the
    // wrong reason, as having no bytes fails too.
    ASSERT_FALSE(mime.isEmpty());
    struct Case {
        const char *label;
        QByteArray bytes;
        const char *entryName;
    };
    // The last case uses the real module's bytes, so the entry name is the only thing wrong with
    // it.
    const Case cases[] = {
        {"no bytes", QByteArray(), ZYM_AGENT_MIME_ENTRY},
        {"not a module", QByteArray("this is no module\n").repeated(200), ZYM_AGENT_MIME_ENTRY},
        {"another entry", mime, "noSuchEntry"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Result<const void *> loaded = loadCarriedModule(carried(c.bytes, c.entryName));
        EXPECT_FALSE(loaded.ok());
        EXPECT_FALSE(loaded.errorText().isEmpty());
    }
}

TEST(CarriedModule, TheMessageReaderModuleParsesAsTheLinkedParser)
{
    const QByteArray mime = readFile(QStringLiteral(ZYM_MIME_MODULE));
    const Result<const MimeParserEntry *> loaded = loadCarriedModule<MimeParserEntry>(carried(mime, ZYM_AGENT_MIME_ENTRY));
    ASSERT_TRUE(loaded.ok()) << loaded.errorText().toStdString();
    const MimeParserEntry *module = loaded.value();
    // The module's parser is its own, not the one this program links: its code stays inside it.
    EXPECT_NE(reinterpret_cast<void *>(module->parseMessage), reinterpret_cast<void *>(&mail::MimeParser::parseMessage));
    for (const char *name : {"nested-multipart.eml", "rfc2231-names.eml", "koi8-r-b.eml", "truncated.eml"}) {
        SCOPED_TRACE(name);
        const QByteArray message = readFile(QStringLiteral(ZYM_MAIL_FIXTURES "/") + QLatin1String(name));
        // Two parsers given an empty message could agree without showing anything, so a missing
        // fixture ends the test.
        ASSERT_FALSE(message.isEmpty());
        const mail::ParsedMessage linked = mail::MimeParser::parseMessage(message);
        const mail::ParsedMessage fromModule = module->parseMessage(message);
        EXPECT_EQ(fromModule.headers.subject, linked.headers.subject);
        EXPECT_EQ(fromModule.body, linked.body);
        EXPECT_EQ(fromModule.problem, linked.problem);
        // This has to stop the test on a mismatch, because the loop indexes both lists by the
        // linked parser's count.
        ASSERT_EQ(fromModule.attachments.size(), linked.attachments.size());
        for (qsizetype i = 0; i < linked.attachments.size(); ++i) {
            EXPECT_EQ(fromModule.attachments.at(i).fileName(), linked.attachments.at(i).fileName());
            EXPECT_EQ(fromModule.attachments.at(i).content(), linked.attachments.at(i).content());
        }
    }
    // The text has letters outside ASCII, which a mail header needs encoded, so the encoder has
    // work to do.
    EXPECT_EQ(module->encodeWords(QStringLiteral("Grüße")), mail::MimeParser::encodeWords(QStringLiteral("Grüße")));
}

} // namespace
} // namespace zym::test
