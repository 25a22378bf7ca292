// Sha256: a SHA-256 digest taken a piece at a time, with the processor's SHA instructions where it has them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <cstdint>

namespace zym::files {

// The digest the import takes of every file it writes, as it writes it: hundreds of megabytes a
// run, so the blocks go through the processor's SHA instructions where it has them (several times
// faster than a digest in plain code), else through plain code.
class Sha256 {
public:
    Sha256();

    void addData(QByteArrayView bytes);
    // The digest of everything added so far (32 bytes); more may be added after.
    QByteArray result() const;

    static QByteArray hash(QByteArrayView bytes);

    // The two ways to take blocks of 64 bytes into the state, for the tests to compare; the second
    // only where shaInstructions() says so.
    static void blocksInPlainCode(std::array<std::uint32_t, 8> &state, const unsigned char *data, std::size_t blocks);
    static void blocksWithShaInstructions(std::array<std::uint32_t, 8> &state, const unsigned char *data, std::size_t blocks);
    static bool shaInstructions();

private:
    std::array<std::uint32_t, 8> m_state;
    std::array<unsigned char, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

} // namespace zym::files
