// Tests of the SHA-256 digest taken a piece at a time, against Qt's digest of the same bytes.
#include "platform/files/Sha256.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace zym::files {
namespace {

QByteArray someBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray qtDigest(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Known digests, and every length around the block's and the padding's edges, in one piece.
TEST(Sha256, DigestsMatchTheStandardOnes)
{
    EXPECT_EQ(Sha256::hash({}).toHex(), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(Sha256::hash("abc").toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(Sha256::hash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").toHex(),
              QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
    for (qsizetype size = 0; size <= 300; ++size) {
        const QByteArray bytes = someBytes(size, static_cast<quint32>(size));
        EXPECT_EQ(Sha256::hash(bytes), qtDigest(bytes)) << size;
    }
}

// The same digest whatever pieces the bytes come in, and a result taken part way changes nothing
// of what follows.
TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole)
{
    const QByteArray bytes = someBytes(200000, 7);
    for (const qsizetype piece : {1, 3, 63, 64, 65, 127, 4096, 65537}) {
        Sha256 digest;
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            digest.addData(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
            if (at == 5 * piece) {
                EXPECT_EQ(digest.result(), qtDigest(QByteArrayView(bytes).first(6 * piece))) << piece;
            }
        }
        EXPECT_EQ(digest.result(), qtDigest(bytes)) << piece;
    }
}

// The processor's SHA instructions and the plain code give the same state for the same blocks.
TEST(Sha256, TheShaInstructionsAndThePlainCodeAgree)
{
    if (!Sha256::shaInstructions())
        GTEST_SKIP() << "this processor has no SHA instructions";
    const QByteArray bytes = someBytes(64 * 1000, 11);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (const std::size_t blocks : {std::size_t(1), std::size_t(2), std::size_t(1000)}) {
        std::array<std::uint32_t, 8> plain = {1, 2, 3, 4, 5, 6, 7, 0xffffffff};
        std::array<std::uint32_t, 8> instructions = plain;
        Sha256::blocksInPlainCode(plain, data, blocks);
        Sha256::blocksWithShaInstructions(instructions, data, blocks);
        EXPECT_EQ(plain, instructions) << blocks;
    }
}

} // namespace
} // namespace zym::files
