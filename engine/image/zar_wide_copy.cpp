/*
 * Turns runs of palette indexes into pixels, 64 at a time where the processor has AVX-512 byte
 * permutes. A build function first splits a 256-entry colour table into byte planes; the copy
 * functions then look each index up in every plane and interleave the resulting bytes into whole
 * pixels. The planes must therefore be built from the current table, at the same pixel width,
 * before a run is copied. A process-wide switch, which starts from processor detection, tells
 * callers whether to take this path. Other compilers and platforms get scalar versions of the same
 * functions, with the switch held off.
 */
#include "engine/image/zar_wide_copy.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KEZ_ZAR_WIDE 1
#include <immintrin.h>
// GCC 12's 512-bit conversion intrinsics start from a deliberately
// undefined vector, which its own flow analysis then reports.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

#include <array>

namespace {

#if KEZ_ZAR_WIDE
// Lets these functions use AVX-512 while the rest of the file is compiled for the build's baseline
// processor. They may run only after detect() has returned true; elsewhere they would stop on an
// illegal instruction.
#define KEZ_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The unpacks interleave within 128-bit lanes. Reordering the indexes first
// makes their output come out in pixel order: index position 16m + 4j + r
// (32-bit) and 16m + 8j + r (16-bit) receive pixel 16j + 4m + r and
// 32j + 8m + r.
constexpr std::array<std::uint8_t, 64> lanePermutation(int pixelsPerGroup) {
  // With 4 pixels per group, m = 1, j = 2, r = 3 puts pixel 39 at position 27. That is the upper
  // half of lane 1, so the unpacks deliver it as element 7 of output vector 2, and 2 × 16 + 7 =
  // 39.
  std::array<std::uint8_t, 64> out{};
  const int groups = 16 / pixelsPerGroup;  // output vectors
  for (int m = 0; m < 4; ++m)
    for (int j = 0; j < groups; ++j)
      for (int r = 0; r < pixelsPerGroup; ++r)
        out[16 * m + pixelsPerGroup * j + r] =
            static_cast<std::uint8_t>(64 / groups * j + pixelsPerGroup * m + r);
  return out;
}

// The 64-byte alignment is required by the aligned load in loadIndexes.
alignas(64) constexpr std::array<std::uint8_t, 64> order32 = lanePermutation(4);
alignas(64) constexpr std::array<std::uint8_t, 64> order16 = lanePermutation(8);

KEZ_WIDE_TARGET inline __m512i loadIndexes(const std::uint8_t* indexes, std::int32_t count,
                                           const std::uint8_t* order) {
  // A full run is handled apart because shifting a 64-bit value by 64 is undefined. A count of 5
  // gives mask 0x1F.
  const __mmask64 wanted = count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
  // Bytes past the run are not read; they become index 0 and are not stored.
  const __m512i raw = _mm512_maskz_loadu_epi8(wanted, indexes);
  return _mm512_permutexvar_epi8(_mm512_load_si512(order), raw);
}

// Byte k of each index's entry: two 128-entry halves, chosen by bit 7.
KEZ_WIDE_TARGET inline __m512i lookupPlane(const std::uint8_t* plane, __m512i index, __mmask64 upper) {
  // The permute uses only the low 7 bits of an index, so both halves are looked up for every byte
  // and the blend keeps the right one. Index 200 has low bits 72, which selects byte 8 of the
  // second vector: plane + 192 + 8 in the upper half.
  const __m512i low =
      _mm512_permutex2var_epi8(_mm512_load_si512(plane), index, _mm512_load_si512(plane + 64));
  const __m512i high =
      _mm512_permutex2var_epi8(_mm512_load_si512(plane + 128), index, _mm512_load_si512(plane + 192));
  return _mm512_mask_blend_epi8(upper, low, high);
}

KEZ_WIDE_TARGET inline __mmask16 storeMask16(std::int32_t left) {
  // left must be at least 1, which the callers' loop conditions ensure. Full vectors skip the
  // shift, which would be undefined in the 32-pixel version below.
  return left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
}

KEZ_WIDE_TARGET inline __mmask32 storeMask32(std::int32_t left) {
  return left >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((1u << left) - 1);
}

KEZ_WIDE_TARGET void buildPlanes32(ZarWideTable& wide, const std::uint32_t* table) {
  for (int q = 0; q < 16; ++q) {
    // The table is only as aligned as its element type, hence the unaligned load; the planes are
    // 64-byte aligned, so the stores can be aligned. Each narrowing keeps the lowest byte, so the
    // shifts bring bytes 1 to 3 down in turn.
    const __m512i v = _mm512_loadu_si512(table + 16 * q);
    _mm_store_si128(reinterpret_cast<__m128i*>(wide.planes[0] + 16 * q), _mm512_cvtepi32_epi8(v));
    _mm_store_si128(reinterpret_cast<__m128i*>(wide.planes[1] + 16 * q),
                    _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 8)));
    _mm_store_si128(reinterpret_cast<__m128i*>(wide.planes[2] + 16 * q),
                    _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 16)));
    _mm_store_si128(reinterpret_cast<__m128i*>(wide.planes[3] + 16 * q),
                    _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 24)));
  }
}

// Fills planes 0 and 1 only; the other two keep whatever they held.
KEZ_WIDE_TARGET void buildPlanes16(ZarWideTable& wide, const std::uint16_t* table) {
  for (int q = 0; q < 8; ++q) {
    const __m512i v = _mm512_loadu_si512(table + 32 * q);
    _mm256_store_si256(reinterpret_cast<__m256i*>(wide.planes[0] + 32 * q), _mm512_cvtepi16_epi8(v));
    _mm256_store_si256(reinterpret_cast<__m256i*>(wide.planes[1] + 32 * q),
                       _mm512_cvtepi16_epi8(_mm512_srli_epi16(v, 8)));
  }
}

KEZ_WIDE_TARGET void copyRun32(std::uint32_t* d, const std::uint8_t* indexes, std::int32_t count,
                               const ZarWideTable& wide) {
  const __m512i index = loadIndexes(indexes, count, order32.data());
  // Bit 7 of each index, taken after the reordering so that the mask lines up with the looked-up
  // bytes.
  const __mmask64 upper = _mm512_movepi8_mask(index);
  const __m512i b = lookupPlane(wide.planes[0], index, upper);
  const __m512i g = lookupPlane(wide.planes[1], index, upper);
  const __m512i r = lookupPlane(wide.planes[2], index, upper);
  const __m512i a = lookupPlane(wide.planes[3], index, upper);
  // Bytes 0 and 1 are paired, then bytes 2 and 3; the 16-bit unpacks join the pairs into
  // little-endian pixels.
  const __m512i bgLow = _mm512_unpacklo_epi8(b, g);
  const __m512i bgHigh = _mm512_unpackhi_epi8(b, g);
  const __m512i raLow = _mm512_unpacklo_epi8(r, a);
  const __m512i raHigh = _mm512_unpackhi_epi8(r, a);
  const __m512i pixels[4] = {_mm512_unpacklo_epi16(bgLow, raLow), _mm512_unpackhi_epi16(bgLow, raLow),
                             _mm512_unpacklo_epi16(bgHigh, raHigh), _mm512_unpackhi_epi16(bgHigh, raHigh)};
  // For 40 pixels, two full vectors are stored, then 8 pixels under mask 0xFF, and the fourth is
  // skipped. Memory past the run is left untouched.
  for (int j = 0; j < 4 && count > 16 * j; ++j)
    _mm512_mask_storeu_epi32(d + 16 * j, storeMask16(count - 16 * j), pixels[j]);
}

KEZ_WIDE_TARGET void copyRun16(std::uint16_t* d, const std::uint8_t* indexes, std::int32_t count,
                               const ZarWideTable& wide) {
  const __m512i index = loadIndexes(indexes, count, order16.data());
  const __mmask64 upper = _mm512_movepi8_mask(index);
  const __m512i low = lookupPlane(wide.planes[0], index, upper);
  const __m512i high = lookupPlane(wide.planes[1], index, upper);
  const __m512i pixels[2] = {_mm512_unpacklo_epi8(low, high), _mm512_unpackhi_epi8(low, high)};
  for (int j = 0; j < 2 && count > 32 * j; ++j)
    _mm512_mask_storeu_epi16(d + 32 * j, storeMask32(count - 32 * j), pixels[j]);
}

bool detect() {
  // Has to come before the feature queries if this runs during static initialisation, ahead of the
  // runtime's own setup.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}
#else
bool detect() { return false; }
#endif

bool& wideSwitch() {
  // Initialised on first use, so it is valid even when called from another file's static
  // initialiser.
  static bool on = zarWideCopyAvailable();
  return on;
}

}  // namespace

bool zarWideCopyAvailable() {
  static const bool available = detect();
  return available;
}

bool zarWideCopy() { return wideSwitch(); }

void setZarWideCopy(bool on) { wideSwitch() = on && zarWideCopyAvailable(); }

#if KEZ_ZAR_WIDE
void buildZarWideTable(ZarWideTable& wide, const std::uint32_t* table32) { buildPlanes32(wide, table32); }
void buildZarWideTable(ZarWideTable& wide, const std::uint16_t* table16) { buildPlanes16(wide, table16); }
void copyZarRunWide(std::uint32_t* d, const std::uint8_t* indexes, std::int32_t count,
                    const ZarWideTable& wide) {
  copyRun32(d, indexes, count, wide);
}
void copyZarRunWide(std::uint16_t* d, const std::uint8_t* indexes, std::int32_t count,
                    const ZarWideTable& wide) {
  copyRun16(d, indexes, count, wide);
}
#else
// Never called where the permutes are missing; kept so that every build
// links.
void buildZarWideTable(ZarWideTable& wide, const std::uint32_t* table32) {
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 4; ++k) wide.planes[k][i] = static_cast<std::uint8_t>(table32[i] >> (8 * k));
}
void buildZarWideTable(ZarWideTable& wide, const std::uint16_t* table16) {
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 2; ++k) wide.planes[k][i] = static_cast<std::uint8_t>(table16[i] >> (8 * k));
}
void copyZarRunWide(std::uint32_t* d, const std::uint8_t* indexes, std::int32_t count,
                    const ZarWideTable& wide) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t x = indexes[i];
    // Each byte is widened to unsigned before shifting; otherwise a top byte of 128 or more would
    // be shifted into the sign bit of an int.
    d[i] = std::uint32_t{wide.planes[0][x]} | std::uint32_t{wide.planes[1][x]} << 8 |
           std::uint32_t{wide.planes[2][x]} << 16 | std::uint32_t{wide.planes[3][x]} << 24;
  }
}
void copyZarRunWide(std::uint16_t* d, const std::uint8_t* indexes, std::int32_t count,
                    const ZarWideTable& wide) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t x = indexes[i];
    d[i] = static_cast<std::uint16_t>(wide.planes[0][x] | wide.planes[1][x] << 8);
  }
}
#endif
