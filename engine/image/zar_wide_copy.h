#pragma once
// Copies of opaque ZAR runs with the processor's 512-bit byte permutes, for
// the pixel loops. A run's palette indexes (up to 64) are looked up in the
// colour table held as byte planes in vector registers, then interleaved
// back into pixels: the table lookup that limits the portable copy to about
// one pixel a cycle disappears. Used only when the processor has the
// instructions; the results are the same as the portable copy's.

#include <cstdint>

// The colour table of one draw as byte planes: plane k holds byte k of
// every entry (four planes for 32-bit pixels, two for 16-bit).
struct ZarWideTable {
  alignas(64) std::uint8_t planes[4][256];
};

// Whether the processor has the permutes (checked once).
bool zarWideCopyAvailable();
// Whether the loops use them: on by default where available. Turning it on
// where they are not available leaves it off. Tests switch between the two
// copies with it.
bool zarWideCopy();
void setZarWideCopy(bool on);

// Runs shorter than this are copied pixel by pixel.
inline constexpr std::int32_t zarWideMinimumRun = 16;

// Planes of a table of 256 packed pixels of 4 or 2 bytes.
void buildZarWideTable(ZarWideTable& wide, const std::uint32_t* table32);
void buildZarWideTable(ZarWideTable& wide, const std::uint16_t* table16);
// The pixels of count indexes (1 to 64), stored to d.
void copyZarRunWide(std::uint32_t* d, const std::uint8_t* indexes, std::int32_t count,
                    const ZarWideTable& wide);
void copyZarRunWide(std::uint16_t* d, const std::uint8_t* indexes, std::int32_t count,
                    const ZarWideTable& wide);
