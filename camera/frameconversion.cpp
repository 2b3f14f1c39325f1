#include "camera/frameconversion.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DIVAZU_HAVE_SSSE3_PATH 1
#endif

namespace {

void convertRowScalar(const unsigned char* src, std::uint32_t* dst, int count, std::uint32_t mask)
{
    for (int x = 0; x < count; ++x, src += 3) {
        dst[x] = (0xff000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 |
                  std::uint32_t(src[0])) ^
                 mask;
    }
}

#ifdef DIVAZU_HAVE_SSSE3_PATH
// Sixteen pixels (48 source bytes) per round, three unaligned loads and no read
// past the row, so the last row of the camera's buffer is safe to read.
// Streaming stores bypass the cache: a 4K picture does not fit it anyway, and
// the GUI thread reads it on the other core.
template <bool Stream>
__attribute__((target("ssse3"))) void convertRowSsse3(const unsigned char* src, std::uint32_t* dst,
                                                      int count, std::uint32_t mask)
{
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    const __m128i flip = _mm_set1_epi32(int(mask));
    int x = 0;
    for (; x + 16 <= count; x += 16, src += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        const __m128i p0 = _mm_shuffle_epi8(a, shuffle);
        const __m128i p1 = _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), shuffle);
        const __m128i p2 = _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), shuffle);
        const __m128i p3 = _mm_shuffle_epi8(_mm_srli_si128(c, 4), shuffle);
        auto* out = reinterpret_cast<__m128i*>(dst + x);
        const __m128i q0 = _mm_xor_si128(_mm_or_si128(p0, alpha), flip);
        const __m128i q1 = _mm_xor_si128(_mm_or_si128(p1, alpha), flip);
        const __m128i q2 = _mm_xor_si128(_mm_or_si128(p2, alpha), flip);
        const __m128i q3 = _mm_xor_si128(_mm_or_si128(p3, alpha), flip);
        if constexpr (Stream) {
            _mm_stream_si128(out, q0);
            _mm_stream_si128(out + 1, q1);
            _mm_stream_si128(out + 2, q2);
            _mm_stream_si128(out + 3, q3);
        } else {
            _mm_storeu_si128(out, q0);
            _mm_storeu_si128(out + 1, q1);
            _mm_storeu_si128(out + 2, q2);
            _mm_storeu_si128(out + 3, q3);
        }
    }
    convertRowScalar(src, dst + x, count - x, mask);
}
#endif

using RowConverter = void (*)(const unsigned char*, std::uint32_t*, int, std::uint32_t);

struct RowConverters
{
    RowConverter cached = convertRowScalar;
    // For 16-byte aligned rows of large pictures.
    RowConverter streaming = convertRowScalar;
    void (*fence)() = [] {};
};

RowConverters pickRowConverters()
{
    RowConverters converters;
#ifdef DIVAZU_HAVE_SSSE3_PATH
    if (__builtin_cpu_supports("ssse3")) {
        converters.cached = convertRowSsse3<false>;
        converters.streaming = convertRowSsse3<true>;
        converters.fence = [] { _mm_sfence(); };
    }
#endif
    return converters;
}

// Above this size a picture would only push everything else out of the cache.
constexpr std::size_t StreamingBytes = std::size_t(16) << 20;

} // namespace

void convertBgrBottomUpToRgb32(const unsigned char* src, int width, int height, unsigned char* dst,
                               std::size_t dstBytesPerLine, bool invert)
{
    if (!src || !dst || width <= 0 || height <= 0)
        return;
    static const RowConverters converters = pickRowConverters();
    // Inverting the colour bytes is an exclusive or with 0xff; the alpha byte stays 0xff.
    const std::uint32_t mask = invert ? 0x00ffffffu : 0u;
    const std::size_t srcBytesPerLine = std::size_t(width) * 3;
    const bool stream = dstBytesPerLine * std::size_t(height) >= StreamingBytes;
    for (int y = 0; y < height; ++y) {
        const unsigned char* srcRow = src + std::size_t(height - 1 - y) * srcBytesPerLine;
        unsigned char* dstBytes = dst + std::size_t(y) * dstBytesPerLine;
        auto* dstRow = reinterpret_cast<std::uint32_t*>(dstBytes);
        const bool aligned = (reinterpret_cast<std::uintptr_t>(dstBytes) & 15) == 0;
        (stream && aligned ? converters.streaming : converters.cached)(srcRow, dstRow, width, mask);
    }
    // Streamed pixels must be visible before the picture is handed to another thread.
    if (stream)
        converters.fence();
}
