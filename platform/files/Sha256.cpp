// Sha256: the digest's blocks in plain code and with the SHA instructions of x86-64 processors.
#include "platform/files/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zym::files {

namespace {

// Takes bytes in pieces of any size into a running state of eight 32-bit words and gives the
// digest of what has come so far. addData counts the bytes, passes whole 64-byte blocks on through
// takeBlocks and buffers the rest, so fewer than 64 bytes wait between calls. takeBlocks goes
// through one of two block functions, chosen on its first call; both bring the state to the same
// values. result pads the buffered rest and finishes on a copy of the state.
constexpr std::array<std::uint32_t, 8> kStart = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Aligned to 16 bytes because blocksWithShaInstructions reads four constants at a time with
// _mm_load_si128, which faults on an unaligned address.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be,
    0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa,
    0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
    0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
    0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f,
    0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::uint32_t bigEndian(const unsigned char *p)
{
    // Each byte is widened before its shift: left as a promoted int, a first byte of 0x80 or more
    // would be shifted into the sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

using Blocks = void (*)(std::array<std::uint32_t, 8> &, const unsigned char *, std::size_t);

// The processor is asked once.
void takeBlocks(std::array<std::uint32_t, 8> &state, const unsigned char *data, std::size_t blocks)
{
    static const Blocks chosen = Sha256::shaInstructions() ? &Sha256::blocksWithShaInstructions : &Sha256::blocksInPlainCode;
    if (blocks > 0)
        chosen(state, data, blocks);
}

} // namespace

bool Sha256::shaInstructions()
{
#if defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    // Both bits are taken out of c now, since the next query overwrites all four registers.
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return ssse3 && sse41 && (b & bit_SHA) != 0;
#else
    return false;
#endif
}

void Sha256::blocksInPlainCode(std::array<std::uint32_t, 8> &state, const unsigned char *data, std::size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t w[64];
        for (int t = 0; t < 16; ++t)
            w[t] = bigEndian(data + 4 * t);
        // Each further word is made from those 16, 15, 7 and 2 places before it, so they are
        // filled in rising order; the sums wrap at 32 bits, as the digest requires.
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // Moved from h down to a, so that each variable is read before it is overwritten; e
            // needs the old d, and d the old c.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#if defined(__x86_64__)
// The target attribute compiles these instructions whatever the build's flags are, so the call
// itself must depend on shaInstructions(): a processor without them stops on an illegal
// instruction.
__attribute__((target("sha,sse4.1,ssse3"))) void Sha256::blocksWithShaInstructions(std::array<std::uint32_t, 8> &state,
                                                                                      const unsigned char *data, std::size_t blocks)
{
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state as ABEF and CDGH.
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[0])), 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[4])), 0x1B);
    // From the highest lane down, dcba now holds C D A B and hgfe E F G H; joining their halves
    // gives A B E F here and C D G H below.
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)), byteOrder);
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            __m128i words = _mm_add_epi32(w[i % 4], _mm_load_si128(reinterpret_cast<const __m128i *>(&kRound[4 * i])));
            // Two rounds use the low two words and return the new ABEF, while the old ABEF becomes
            // the new CDGH. The variables thus swap roles here, and the second call, with the high
            // two words moved down, swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
            words = _mm_shuffle_epi32(words, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
            // Twelve passes make words 16 to 63. Pass 0 overwrites words 0 to 3, already used,
            // with 16 to 19; the last four passes only use up what is there.
            if (i < 12) {
                // The schedule's next four words, from the four before.
                const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[i % 4], w[(i + 1) % 4]),
                                                  _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
                w[i % 4] = _mm_sha256msg2_epu32(sum, w[(i + 3) % 4]);
            }
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the lane order of the start: the halves become A B E F and G H C D from the lowest
    // lane up, then are joined as a to d and e to h.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#else
void Sha256::blocksWithShaInstructions(std::array<std::uint32_t, 8> &state, const unsigned char *data, std::size_t blocks)
{
    blocksInPlainCode(state, data, blocks);
}
#endif

Sha256::Sha256() : m_state(kStart) {}

void Sha256::addData(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t size = static_cast<std::size_t>(bytes.size());
    m_length += size;
    if (m_buffered > 0) {
        // With 60 bytes waiting and 200 added, 4 fill the buffer and go as one block, 192 go
        // straight from the caller's memory as three, and 4 are kept.
        const std::size_t take = std::min(size, m_buffer.size() - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, data, take);
        m_buffered += take;
        data += take;
        size -= take;
        if (m_buffered < m_buffer.size())
            return;
        takeBlocks(m_state, m_buffer.data(), 1);
        m_buffered = 0;
    }
    takeBlocks(m_state, data, size / 64);
    data += size / 64 * 64;
    size %= 64;
    std::memcpy(m_buffer.data(), data, size);
    m_buffered = size;
}

QByteArray Sha256::result() const
{
    // Padding goes into copies, so m_state and the buffer stay as they were and addData can carry
    // on.
    std::array<std::uint32_t, 8> state = m_state;
    unsigned char tail[128] = {};
    std::memcpy(tail, m_buffer.data(), m_buffered);
    tail[m_buffered] = 0x80;
    // The 0x80 byte and the 8 bytes of length must fit behind the rest: 55 waiting bytes still fit
    // one block (55 + 1 + 8 = 64), 56 need a second.
    const std::size_t blocks = m_buffered + 1 + 8 <= 64 ? 1 : 2;
    const std::uint64_t bits = m_length * 8;
    // The length in bits ends the last block, highest byte first: for 3 bytes added, bits is 24
    // and tail[63] becomes 0x18.
    for (int i = 0; i < 8; ++i)
        tail[blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    takeBlocks(state, tail, blocks);
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<char>(state[i] >> (24 - 8 * j));
    }
    return digest;
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    Sha256 digest;
    digest.addData(bytes);
    return digest.result();
}

} // namespace zym::files
