#pragma once
// Hex digits read sixteen characters at a time, for the readers that take
// many of them (received command lines, the GUIDs of a file).
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace platform {

// Sixteen characters: which are hex digits (a bit each, either case), and the
// eight bytes their pairs read as (meaningful where both digits of a pair are).
struct THexPairs16 {
    unsigned Hex;
    __m128i Bytes; // in the low eight bytes

    explicit THexPairs16(__m128i x) {
        // Signed compares: bytes from 0x80 up are below every digit and letter.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
        const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
        Hex = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        // Digit values, then each pair's first digit times 16 plus its second.
        const __m128i nibbles =
            _mm_add_epi8(_mm_and_si128(x, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
        const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4),
                                           _mm_srli_epi16(nibbles, 8));
        Bytes = _mm_packus_epi16(pairs, pairs);
    }
    explicit THexPairs16(const char* p) : THexPairs16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) {}
    void Store(uint8_t* out) const { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), Bytes); }
};

} // namespace platform
#endif
