/*
 * Computes the zip CRC-32, with zlib as the portable path and a carry-less-multiply folding path
 * on x86 builds. crc32Update sends the largest multiple of 16 bytes to the folding routine when
 * the input is at least 64 bytes and the processor has the needed instructions. It then finishes
 * the remaining tail with zlib. The folding routine works on the inverted running value, so
 * crc32Update inverts on the way in and on the way out to stay consistent with zlib.
 */
#include "tools/volumes/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only on x86 builds is the folding path compiled in; elsewhere crc32Update reduces to
// crcPortable.
#define PW_CRC_FOLDING 1
#endif

namespace pw::tools {

namespace {

// zlib takes its length as uInt, so the data goes through in pieces of at most 1 GiB. For example,
// 3 GiB takes three calls, each continuing from the value the previous call returned.
quint32 crcPortable(quint32 crc, const char* data, qint64 size) {
    uLong value = crc;
    while (size > 0) {
        const uInt piece = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
        value = ::crc32(value, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        size -= piece;
    }
    return static_cast<quint32>(value);
}

#ifdef PW_CRC_FOLDING
// Folds 64 bytes at a time with carry-less multiplication, then reduces (Barrett) to the
// 32-bit remainder, in the bit-reflected domain of the zip polynomial. size is a multiple of
// 16 and at least 64; crc is the inverted running value.
__attribute__((target("pclmul,sse4.1"))) quint32 crcFolded(quint32 crc, const unsigned char* buf,
                                                           qint64 size) {
    alignas(16) static const quint64 k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const quint64 k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const quint64 k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const quint64 poly[] = {0x01db710641, 0x01f7011641};
    __m128i x0, x1, x2, x3, x4, x5, x6, x7, x8, y5, y6, y7, y8;

    // The first 64 bytes fill four 128-bit lanes, and the running value is xored into the low
    // lane.
    x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
    x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
    x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
    x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    buf += 64;
    size -= 64;
    // Each pass multiplies every lane's low and high halves by the k1k2 pair, then xors in the
    // next 64 bytes, keeping four independent lanes in flight.
    while (size >= 64) {
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        y5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x00));
        y6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x10));
        y7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x20));
        y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + 0x30));
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), y5);
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), y6);
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), y7);
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), y8);
        buf += 64;
        size -= 64;
    }
    // The k3k4 pair folds the four lanes into one, and then folds any remaining 16-byte blocks
    // into it.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    for (__m128i next : {x2, x3, x4}) {
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, next), x5);
    }
    while (size >= 16) {
        x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf));
        x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x2), x5);
        buf += 16;
        size -= 16;
    }
    // Reduces the 128-bit lane to 64 bits and then, with poly, to the 32-bit result, which ends up
    // in the second dword.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return quint32(_mm_extract_epi32(x1, 1));
}

bool hasFolding() {
    // Checked once and cached; the static initialisation is itself thread-safe.
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

} // namespace

// For example, with size 100 the first 96 bytes are folded and the last 4 go through zlib. With
// size 63 the whole input goes through zlib.
quint32 crc32Update(quint32 crc, const char* data, qint64 size) {
#ifdef PW_CRC_FOLDING
    if (size >= 64 && hasFolding()) {
        const qint64 folded = size & ~qint64(15);
        // zlib's crc32 takes and returns the final value, while the folding routine works on its
        // complement, hence the two inversions.
        crc = ~crcFolded(~crc, reinterpret_cast<const unsigned char*>(data), folded);
        data += folded;
        size -= folded;
    }
#endif
    return crcPortable(crc, data, size);
}

} // namespace pw::tools
