#include "engine/image/zar_pixel_loops.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/image/image.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/image/pixel_format.h"
#include "engine/image/zar_draw_state.h"
#include "engine/image/zar_wide_copy.h"
#include "engine/profile/profile.h"

// One template makes all six loops: the destination layout, the shading,
// the path and the stipple are decided once per call, so that the pixel
// code of each combination is straight-line with no tests beyond the run
// kind, the stipple toggle and the alpha threshold.

namespace {

struct Layout32 {
  using Pixel = std::uint32_t;
  static constexpr std::uint32_t masks[3] = {0xFF0000u, 0xFF00u, 0xFFu};
};
struct Layout555 {
  using Pixel = std::uint16_t;
  static constexpr std::uint32_t masks[3] = {0x7C00u, 0x3E0u, 0x1Fu};
};
struct Layout565 {
  using Pixel = std::uint16_t;
  static constexpr std::uint32_t masks[3] = {0xF800u, 0x7E0u, 0x1Fu};
};

enum class Path { plain, blended, alphaTest };

// Per-channel blend in place. For 32 bits, red and blue share one multiply:
// each lane's sum stays below 65536, so no carry crosses into the other.
template <class L>
inline typename L::Pixel blendPixel(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
  const std::uint32_t na = 255 - a;
  if constexpr (sizeof(typename L::Pixel) == 4) {
    std::uint32_t rb = (((s & 0xFF00FFu) * a + (d & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
    std::uint32_t g = (((s & 0xFF00u) * a + (d & 0xFF00u) * na) >> 8) & 0xFF00u;
    return rb | g;
  } else {
    std::uint32_t out = 0;
    for (std::uint32_t m : L::masks) out |= (((s & m) * a + (d & m) * na) >> 8) & m;
    return static_cast<typename L::Pixel>(out);
  }
}

// A shaded source colour: each channel × factor / 65536, kept in the
// channel's position with whatever fraction fits in the bits below it (none
// for blue, the lowest channel), so that a blend shifts the fraction out
// only at its end.
struct ShadedSource {
  std::uint32_t channel[3];
  std::uint32_t top;  // the bits outside the channels (32-bit alpha byte)
};

template <class L>
inline ShadedSource shadeSource(std::uint32_t s, const std::int32_t factor[3]) {
  ShadedSource out;
  std::uint32_t channels = 0;
  for (int c = 0; c < 3; ++c) {
    out.channel[c] = static_cast<std::uint32_t>(
        (std::uint64_t{s & L::masks[c]} * static_cast<std::uint32_t>(factor[c])) >> 16);
    channels |= L::masks[c];
  }
  out.top = s & ~channels;
  return out;
}

// A copy truncates every shaded channel to whole steps.
template <class L>
inline typename L::Pixel copyShaded(const ShadedSource& s) {
  std::uint32_t out = sizeof(typename L::Pixel) == 4 ? s.top : 0;
  for (int c = 0; c < 3; ++c) out |= s.channel[c] & L::masks[c];
  return static_cast<typename L::Pixel>(out);
}

template <class L>
inline typename L::Pixel blendShaded(const ShadedSource& s, std::uint32_t d, std::uint32_t a) {
  const std::uint64_t na = 255 - a;
  std::uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t m = L::masks[c];
    out |= static_cast<std::uint32_t>((std::uint64_t{s.channel[c]} * a + std::uint64_t{d & m} * na) >> 8) & m;
  }
  return static_cast<typename L::Pixel>(out);
}

// shadeSource and blendShaded for 32-bit pixels in one, written out
// channel by channel so that nothing of it needs to live in memory.
inline std::uint32_t blendShaded32(std::uint32_t s, std::uint32_t d, std::uint32_t a,
                                   const std::int32_t factor[3]) {
  const std::uint64_t na = 255 - a;
  const std::uint64_t red = (std::uint64_t{s & 0xFF0000u} * static_cast<std::uint32_t>(factor[0])) >> 16;
  const std::uint64_t green = (std::uint64_t{s & 0xFF00u} * static_cast<std::uint32_t>(factor[1])) >> 16;
  const std::uint64_t blue = (std::uint64_t{s & 0xFFu} * static_cast<std::uint32_t>(factor[2])) >> 16;
  return (static_cast<std::uint32_t>((red * a + std::uint64_t{d & 0xFF0000u} * na) >> 8) & 0xFF0000u) |
         (static_cast<std::uint32_t>((green * a + std::uint64_t{d & 0xFF00u} * na) >> 8) & 0xFF00u) |
         (static_cast<std::uint32_t>((blue * a + std::uint64_t{d & 0xFFu} * na) >> 8) & 0xFFu);
}

struct LoopCall {
  const Rect* source;
  const Rect* unclipped;
  std::uint8_t* destRow;  // first pixel of the first destination row
  std::int32_t pitch;
  std::int32_t destLeft;
  std::int32_t destTop;
  const std::uint8_t* runData;
  const std::int32_t* rowOffsets;
  std::uint8_t shadowIndex;
  const void* table;
  std::uint32_t alpha;  // the global alpha when the call began
  bool dimAlternateRows;
  std::uint8_t threshold;
  bool stipplePhase;
  const Color32* corners;    // top-left, top-right, bottom-right, bottom-left
  const ZarWideTable* wide;  // the table as planes, for the wide copy
};

// Opaque indexes through the table, four at a time: all four indexes and
// table entries are read before any pixel is stored, as a store through d
// might otherwise (for all the compiler knows) change the next index or
// entry, and each pixel would wait for the one before.
template <typename Pixel>
inline void copyOpaqueRun(Pixel* d, const std::uint8_t* p, std::int32_t n, const Pixel* table) {
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Pixel a = table[p[i]], b = table[p[i + 1]], c = table[p[i + 2]], e = table[p[i + 3]];
    d[i] = a;
    d[i + 1] = b;
    d[i + 2] = c;
    d[i + 3] = e;
  }
  for (; i < n; ++i) d[i] = table[p[i]];
}

// One edge of the shading gradient, a channel's value down the rows:
// from + (to - from) × down / height, truncated toward zero. Row after row
// it steps a whole quotient and a remainder instead of dividing; rows above
// the gradient's top (down below 0, which clipping never gives) divide.
class GradientEdge {
 public:
  void start(std::int64_t from, std::int64_t to, std::int64_t down, std::int64_t height) {
    from_ = from;
    delta_ = to - from;
    down_ = down;
    height_ = height;
    const std::int64_t size = delta_ < 0 ? -delta_ : delta_;
    sign_ = delta_ < 0 ? -1 : 1;
    wholeStep_ = size / height;
    partStep_ = size % height;
    if (down >= 0) {
      whole_ = size * down / height;
      part_ = size * down % height;
    }
  }
  void nextRow() {
    ++down_;
    whole_ += wholeStep_;
    part_ += partStep_;
    if (part_ >= height_) {
      part_ -= height_;
      ++whole_;
    }
  }
  std::int64_t value() const {
    if (down_ < 0) return from_ + delta_ * down_ / height_;
    return from_ + sign_ * whole_;
  }

 private:
  std::int64_t from_ = 0, delta_ = 0, down_ = 0, height_ = 1, sign_ = 1;
  std::int64_t whole_ = 0, part_ = 0, wholeStep_ = 0, partStep_ = 0;
};

// Opaque 32-bit pixels under the shading gradient, the factors stepping
// across the run (and left past its end). The general shaded copy comes to
// this: each colour byte b becomes b × factor / 65536, truncated (a factor
// lies between two corner values × 256, so b × factor fits 24 bits and the
// result a byte), and alpha stays. That is a 16-bit multiply keeping the
// high half, done four pixels at a time where the processor has SSE2.
__attribute__((always_inline)) inline void shadeOpaqueRun32(std::uint32_t* d, const std::uint8_t* p,
                                                            std::int32_t n, const std::uint32_t* table,
                                                            std::int32_t factor[3],
                                                            const std::int32_t step[3]) {
  std::int32_t i = 0;
#if defined(__SSE2__)
  if (n >= 4) {
    // 16-bit lanes in byte order: blue, green, red, alpha (factor 0; alpha
    // is put back whole), for two pixels at a time. Sums wrap at 16 bits,
    // but every factor reached is itself a 16-bit value, so they are exact.
    auto packed = [](const std::int32_t v[3]) {
      return static_cast<long long>(static_cast<std::uint16_t>(v[2]) |
                                    std::uint64_t{static_cast<std::uint16_t>(v[1])} << 16 |
                                    std::uint64_t{static_cast<std::uint16_t>(v[0])} << 32);
    };
    const __m128i base = _mm_cvtsi64_si128(packed(factor));
    const __m128i once = _mm_cvtsi64_si128(packed(step));
    const __m128i twice = _mm_unpacklo_epi64(once, once);
    // Pixels 0 and 1, 2 and 3; then four pixels on.
    __m128i first = _mm_add_epi16(_mm_unpacklo_epi64(base, base), _mm_slli_si128(once, 8));
    __m128i second = _mm_add_epi16(first, _mm_slli_epi16(twice, 1));
    const __m128i advance = _mm_slli_epi16(twice, 2);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const __m128i s = _mm_setr_epi32(static_cast<int>(table[p[i]]), static_cast<int>(table[p[i + 1]]),
                                       static_cast<int>(table[p[i + 2]]), static_cast<int>(table[p[i + 3]]));
      const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(s, zero), first);
      const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(s, zero), second);
      const __m128i out = _mm_or_si128(_mm_packus_epi16(low, high), _mm_and_si128(s, alpha));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
      first = _mm_add_epi16(first, advance);
      second = _mm_add_epi16(second, advance);
    }
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t s = table[p[i]];
    std::uint32_t out = s & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const auto f = static_cast<std::uint32_t>(factor[c] + step[c] * i);
      out |= (((s >> shift) & 0xFFu) * f >> 16) << shift;
    }
    d[i] = out;
  }
  for (int c = 0; c < 3; ++c) factor[c] += step[c] * n;
}

// The step across a row: (right - left) × 256 / the gradient's width,
// truncated toward zero, for every row of a call. The dividend's size stays
// below 2^16 (channels are bytes), so for widths up to 65 535 a multiply by
// the reciprocal rounded up gives exactly the quotient (exact while
// dividend × width < 2^32); wider gradients divide.
class RowStepDivisor {
 public:
  explicit RowStepDivisor(std::int64_t width)
      : width_(width),
        reciprocal_(width <= 65535 ? (std::uint64_t{1} << 32) / static_cast<std::uint64_t>(width) + 1 : 0) {}
  std::int64_t divide(std::int32_t dividend) const {
    if (reciprocal_ == 0) return dividend / width_;
    const std::uint64_t size = dividend < 0 ? -static_cast<std::int64_t>(dividend) : dividend;
    const auto quotient = static_cast<std::int64_t>(size * reciprocal_ >> 32);
    return dividend < 0 ? -quotient : quotient;
  }

 private:
  std::int64_t width_;
  std::uint64_t reciprocal_;
};

inline std::int32_t cornerChannel(Color32 colour, int c) {
  return c == 0 ? colour.r : c == 1 ? colour.g : colour.b;
}

template <class L, bool Shade, Path P, bool Stipple, bool Wide = false>
void drawRows(const LoopCall& call) {
  using Pixel = typename L::Pixel;
  const Pixel* table = static_cast<const Pixel*>(call.table);
  const Rect& src = *call.source;
  const std::int32_t wanted = src.right - src.left;
  const std::uint32_t shadow = table[call.shadowIndex];
  const std::uint32_t threshold = call.threshold;
  // The gradient spans the unclipped rectangle, so clipping does not move it.
  const std::int32_t ux0 = call.unclipped->left;
  const std::int32_t ux1 = call.unclipped->right;
  const std::int32_t uy0 = call.unclipped->top;
  // Wide: a caller's source rectangle may span more than 2^31 pixels.
  const std::int64_t gradientWidth = std::int64_t{call.unclipped->right} - ux0;
  const std::int64_t gradientHeight = std::int64_t{call.unclipped->bottom} - uy0;

  // The left and right edges of each channel's gradient.
  GradientEdge leftEdge[3], rightEdge[3];
  if constexpr (Shade) {
    const std::int64_t down = std::int64_t{src.top} - uy0;
    for (int c = 0; c < 3; ++c) {
      leftEdge[c].start(cornerChannel(call.corners[0], c), cornerChannel(call.corners[3], c), down,
                        gradientHeight);
      rightEdge[c].start(cornerChannel(call.corners[1], c), cornerChannel(call.corners[2], c), down,
                         gradientHeight);
    }
  }
  const RowStepDivisor across(gradientWidth);

  std::uint8_t* destRow = call.destRow;
  for (std::int32_t y = src.top; y < src.bottom; ++y, destRow += call.pitch) {
    const std::int32_t destY = call.destTop + (y - src.top);
    std::uint32_t rowAlpha = call.alpha;
    if constexpr (P == Path::blended) {
      if (call.dimAlternateRows) {
        rowAlpha = (destY & 1) != 0 ? call.alpha : (call.alpha * 100) >> 8;
        zarDrawState.alpha = static_cast<std::uint8_t>(rowAlpha);
      }
    }
    bool draw = true;
    if constexpr (Stipple) draw = (((call.destLeft + destY) & 1) != 0) == call.stipplePhase;
    std::int32_t factor[3] = {0, 0, 0};
    std::int32_t step[3] = {0, 0, 0};
    if constexpr (Shade) {
      for (int c = 0; c < 3; ++c) {
        if (y != src.top) {
          leftEdge[c].nextRow();
          rightEdge[c].nextRow();
        }
        const std::int64_t left = leftEdge[c].value();
        const std::int64_t right = rightEdge[c].value();
        const std::int64_t stepWide = across.divide(static_cast<std::int32_t>(right * 256 - left * 256));
        // Both stay between the edge values × 256: 32 bits hold them.
        step[c] = static_cast<std::int32_t>(stepWide);
        factor[c] = static_cast<std::int32_t>(left * 256 + stepWide * (std::int64_t{src.left} - ux0));
      }
    }

    const std::uint8_t* rowStart = call.runData + call.rowOffsets[y];
    const std::uint8_t* rowEnd = call.runData + call.rowOffsets[y + 1];
    ZarRunPosition at = seekZarRun(rowStart, rowEnd, src.left);
    if (at.kind < 0) continue;
    const std::uint8_t* p = at.bytes;
    std::int32_t kind = at.kind;
    std::int32_t count = at.count;
    std::int32_t x = src.left;  // source column of p
    std::int32_t left = wanted;
    Pixel* d = reinterpret_cast<Pixel*>(destRow);
    for (;;) {
      const std::int32_t n = count < left ? count : left;
      switch (kind) {
        case 0:
          if constexpr (Stipple) draw ^= (n & 1) != 0;
          if constexpr (Shade)
            for (int c = 0; c < 3; ++c) factor[c] += step[c] * n;
          break;
        case 1:
          if constexpr (!Shade && !Stipple && P != Path::blended) {
            // The hot copy of opaque runs.
            if (Wide && n >= zarWideMinimumRun) {
              copyZarRunWide(d, p, n, *call.wide);
            } else {
              copyOpaqueRun(d, p, n, table);
            }
            break;
          }
          if constexpr (Shade && !Stipple && P != Path::blended && sizeof(Pixel) == 4) {
            shadeOpaqueRun32(d, p, n, table, factor, step);
            break;
          }
          for (std::int32_t i = 0; i < n; ++i) {
            if (!Stipple || draw) {
              const std::uint32_t s = table[p[i]];
              if constexpr (Shade) {
                const ShadedSource shaded = shadeSource<L>(s, factor);
                d[i] = P == Path::blended ? blendShaded<L>(shaded, d[i], rowAlpha) : copyShaded<L>(shaded);
              } else {
                d[i] = P == Path::blended ? blendPixel<L>(s, d[i], rowAlpha) : static_cast<Pixel>(s);
              }
            }
            if constexpr (Stipple) draw = !draw;
            if constexpr (Shade)
              for (int c = 0; c < 3; ++c) factor[c] += step[c];
          }
          break;
        case 2:
          for (std::int32_t i = 0; i < n; ++i) {
            if (!Stipple || draw) {
              const std::uint32_t s = table[p[2 * i]];
              const std::uint32_t a = p[2 * i + 1];
              if constexpr (P == Path::alphaTest) {
                if (a > threshold) {
                  if constexpr (Shade) {
                    d[i] = copyShaded<L>(shadeSource<L>(s, factor));
                  } else {
                    d[i] = static_cast<Pixel>(s);
                  }
                }
              } else {
                const std::uint32_t weight = P == Path::blended ? (a * rowAlpha) >> 8 : a;
                if constexpr (Shade && sizeof(Pixel) == 4) {
                  d[i] = blendShaded32(s, d[i], weight, factor);
                } else if constexpr (Shade) {
                  d[i] = blendShaded<L>(shadeSource<L>(s, factor), d[i], weight);
                } else {
                  d[i] = blendPixel<L>(s, d[i], weight);
                }
              }
            }
            if constexpr (Stipple) draw = !draw;
            if constexpr (Shade)
              for (int c = 0; c < 3; ++c) factor[c] += step[c];
          }
          break;
        default: {
          // One shadow colour per run. Shaded, it takes the factors just past
          // the run's end in the source (never past the gradient), so that
          // clipping does not change it.
          ShadedSource shadedShadow{};
          if constexpr (Shade) {
            std::int32_t reach = ux1 - x < count ? ux1 - x : count;
            std::int32_t endFactor[3];
            for (int c = 0; c < 3; ++c) endFactor[c] = factor[c] + step[c] * reach;
            shadedShadow = shadeSource<L>(shadow, endFactor);
          }
          for (std::int32_t i = 0; i < n; ++i) {
            if (!Stipple || draw) {
              const std::uint32_t a = p[i];
              if constexpr (P == Path::alphaTest) {
                if (a > threshold) {
                  if constexpr (Shade) {
                    d[i] = copyShaded<L>(shadedShadow);
                  } else {
                    d[i] = static_cast<Pixel>(shadow);
                  }
                }
              } else {
                const std::uint32_t weight = P == Path::blended ? (a * rowAlpha) >> 8 : a;
                if constexpr (Shade) {
                  d[i] = blendShaded<L>(shadedShadow, d[i], weight);
                } else {
                  d[i] = blendPixel<L>(shadow, d[i], weight);
                }
              }
            }
            if constexpr (Stipple) draw = !draw;
          }
          if constexpr (Shade)
            for (int c = 0; c < 3; ++c) factor[c] += step[c] * n;
          break;
        }
      }
      left -= n;
      if (left == 0) break;
      d += n;
      x += count;
      // Past the rest of this run to the next one with pixels; the row
      // index check guarantees it lies inside the row.
      p += count * zarRunStride(kind);
      do {
        const std::uint8_t b = *p++;
        count = b >> 2;
        kind = b & 3;
      } while (count == 0);
    }
  }
}

template <class L, bool Shade, Path P>
void chooseStipple(const LoopCall& call, bool stipple) {
  if (stipple) {
    drawRows<L, Shade, P, true>(call);
    return;
  }
  if constexpr (!Shade && P != Path::blended) {
    // Opaque runs dominate the plain copies: worth the planes when a run
    // can be long enough.
    if (zarWideCopy() && call.source->right - call.source->left >= zarWideMinimumRun) {
      ZarWideTable wide;
      buildZarWideTable(wide, static_cast<const typename L::Pixel*>(call.table));
      LoopCall wideCall = call;
      wideCall.wide = &wide;
      drawRows<L, Shade, P, false, true>(wideCall);
      return;
    }
  }
  drawRows<L, Shade, P, false>(call);
}

template <class L, bool Shade>
void runLoop(Profile& section, ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
             const Rect& destRect, const std::uint8_t* runData, const std::int32_t* rowOffsets,
             std::uint8_t shadowIndex) {
  ProfileScope timing(section);
  Palette* palette = image.palette();
  if (palette == nullptr || source.isEmpty() || unclippedSource.isEmpty() || dest.pixels() == nullptr ||
      runData == nullptr || rowOffsets == nullptr)
    return;
  palette->selectVariant(dest.pixelFormat());
  const ShadedVariant* variant = palette->currentVariant();
  if (variant == nullptr) return;
  const void* table = nullptr;
  if constexpr (sizeof(typename L::Pixel) == 4) {
    if (variant->pixels32.size() >= Palette::minimumSlots) table = variant->pixels32.data();
  } else {
    if (variant->pixels16.size() >= Palette::minimumSlots) table = variant->pixels16.data();
  }
  if (table == nullptr) return;

  const ZarDrawState state = zarDrawState;
  LoopCall call;
  call.source = &source;
  call.unclipped = &unclippedSource;
  call.pitch = dest.pitch();
  call.destLeft = destRect.left;
  call.destTop = destRect.top;
  call.destRow = dest.pixels() + std::int64_t{destRect.top} * call.pitch +
                 std::int64_t{destRect.left} * static_cast<std::int64_t>(sizeof(typename L::Pixel));
  call.runData = runData;
  call.rowOffsets = rowOffsets;
  call.shadowIndex = shadowIndex;
  call.table = table;
  call.alpha = state.alpha;
  call.dimAlternateRows = state.dimAlternateRows;
  call.threshold = state.alphaThreshold;
  call.stipplePhase = state.stipplePhase;
  call.corners = zarDrawState.shadeColours;
  call.wide = nullptr;

  if (state.alpha < 255 || state.dimAlternateRows) {
    chooseStipple<L, Shade, Path::blended>(call, state.stipple);
  } else if (state.alphaTest) {
    chooseStipple<L, Shade, Path::alphaTest>(call, state.stipple);
  } else {
    chooseStipple<L, Shade, Path::plain>(call, state.stipple);
  }
  // The dimmed rows wrote their alpha into the state.
  zarDrawState.alpha = state.alpha;
}

}  // namespace

void ImageZARPixelLoop32(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                         const Rect& destRect, const std::uint8_t* runData, const std::int32_t* rowOffsets,
                         std::uint8_t shadowIndex) {
  static Profile section("ImageZARPixelLoop32");
  runLoop<Layout32, false>(section, image, source, unclippedSource, dest, destRect, runData, rowOffsets,
                           shadowIndex);
}

void ImageZARPixelLoop32Shade(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                              const Rect& destRect, const std::uint8_t* runData,
                              const std::int32_t* rowOffsets, std::uint8_t shadowIndex) {
  static Profile section("ImageZARPixelLoop32Shade");
  runLoop<Layout32, true>(section, image, source, unclippedSource, dest, destRect, runData, rowOffsets,
                          shadowIndex);
}

void ImageZARPixelLoop16_555(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                             const Rect& destRect, const std::uint8_t* runData,
                             const std::int32_t* rowOffsets, std::uint8_t shadowIndex) {
  static Profile section("ImageZARPixelLoop16_555");
  runLoop<Layout555, false>(section, image, source, unclippedSource, dest, destRect, runData, rowOffsets,
                            shadowIndex);
}

void ImageZARPixelLoop16Shade_555(ImageZAR& image, const Rect& source, const Rect& unclippedSource,
                                  Image& dest, const Rect& destRect, const std::uint8_t* runData,
                                  const std::int32_t* rowOffsets, std::uint8_t shadowIndex) {
  static Profile section("ImageZARPixelLoop16Shade_555");
  runLoop<Layout555, true>(section, image, source, unclippedSource, dest, destRect, runData, rowOffsets,
                           shadowIndex);
}

void ImageZARPixelLoop16_565(ImageZAR& image, const Rect& source, const Rect& unclippedSource, Image& dest,
                             const Rect& destRect, const std::uint8_t* runData,
                             const std::int32_t* rowOffsets, std::uint8_t shadowIndex) {
  static Profile section("ImageZARPixelLoop16_565");
  runLoop<Layout565, false>(section, image, source, unclippedSource, dest, destRect, runData, rowOffsets,
                            shadowIndex);
}

void ImageZARPixelLoop16Shade_565(ImageZAR& image, const Rect& source, const Rect& unclippedSource,
                                  Image& dest, const Rect& destRect, const std::uint8_t* runData,
                                  const std::int32_t* rowOffsets, std::uint8_t shadowIndex) {
  static Profile section("ImageZARPixelLoop16Shade_565");
  runLoop<Layout565, true>(section, image, source, unclippedSource, dest, destRect, runData, rowOffsets,
                           shadowIndex);
}

ZarPixelLoopPair selectZarPixelLoops(const PixelFormat& format) {
  if (format.bitsPerPixel == 32) return {ImageZARPixelLoop32, ImageZARPixelLoop32Shade};
  if (format.bitsPerPixel == 16 && format.blueMask == 0x1F) {
    if (format.redMask == 0x7C00 && format.greenMask == 0x3E0)
      return {ImageZARPixelLoop16_555, ImageZARPixelLoop16Shade_555};
    if (format.redMask == 0xF800 && format.greenMask == 0x7E0)
      return {ImageZARPixelLoop16_565, ImageZARPixelLoop16Shade_565};
  }
  return {};
}
