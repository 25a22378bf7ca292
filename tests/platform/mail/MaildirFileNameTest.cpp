// Tests of Maildir file names as text: every name, UTF-8 or not, gives its own text and comes back byte for byte.
#include "platform/mail/MaildirFileName.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

namespace zym::mail {
namespace {

// The text of a name: the UTF-8 of a name that is UTF-8 without the characters that stand for
// bytes, else a text without U+FFFD that is still valid Unicode (so it can be stored and put in
// other file names). Each comes back as the name it was.
TEST(MaildirFileName, EveryNameHasATextThatGivesItBack)
{
    const struct {
        const char *how;
        QByteArray name;
        bool utf8; // read as UTF-8, unchanged
    } cases[] = {
        {"plain", "1700000000.M1P1.host", true},
        {"multibyte", "1700000000.M1P1.caf\xc3\xa9-\xe2\x82\xac-\xf0\x9f\x93\xa7", true},
        {"a byte of an older code page", "1700000000.M1P1.caf\xe9", false},
        {"a stray continuation byte", "a\x80z", false},
        {"a sequence cut at the end", "cut\xc3", false},
        {"a sequence cut before an ASCII byte", "cut\xe2\x82z", false},
        {"an overlong sequence", "over\xc0\xaf", false},
        {"an encoded surrogate", "sur\xed\xa0\x80", false},
        {"beyond U+10FFFF", "far\xf4\x90\x80\x80", false},
        {"bytes that never start a character", "\xfe\xff", false},
        {"a character of the range that stands for bytes", "pua\xee\xbe\x80", false},
        {"the byte that character stands for", "pua\x80", false},
        {"a private character outside that range", "pua\xee\xbd\xbf", true},
    };
    QSet<QString> texts;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const QString text = MaildirFileName::fromBytes(c.name);
        EXPECT_EQ(MaildirFileName::toBytes(text), c.name);
        EXPECT_EQ(text == QString::fromUtf8(c.name), c.utf8) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text);
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), static_cast<qsizetype>(std::size(cases)));
}

// Names of random bytes, many of them not UTF-8: no two share a text, and each comes back.
TEST(MaildirFileName, RandomNamesEachKeepATextOfTheirOwn)
{
    // Bytes that start, continue or break sequences (overlong, surrogate, beyond U+10FFFF, the
    // range that stands for bytes), so that every kind comes up often.
    const QByteArray alphabet("a\x80\x90\x9f\xa9\xbe\xbf\xc0\xc3\xe2\xed\xee\xef\xf0\xf4\xff");
    QRandomGenerator random(58);
    QHash<QString, QByteArray> seen;
    for (int i = 0; i < 20000; ++i) {
        QByteArray name(1 + static_cast<int>(random.bounded(6)), Qt::Uninitialized);
        for (char &b : name)
            b = alphabet.at(static_cast<qsizetype>(random.bounded(static_cast<quint32>(alphabet.size()))));
        const QString text = MaildirFileName::fromBytes(name);
        ASSERT_EQ(MaildirFileName::toBytes(text), name) << name.toHex().constData();
        const auto earlier = seen.constFind(text);
        ASSERT_TRUE(earlier == seen.cend() || *earlier == name) << name.toHex().constData();
        seen.insert(text, name);
    }
}

} // namespace
} // namespace zym::mail
