/*
 * Holds the palette's entries, reads and writes them, and turns them into shaded pixel values
 * cached per effect setting and pixel format. A change to the entries goes through entriesChanged,
 * which discards the cached variants and makes the matching tables stale; a change to the effects
 * only sets dirty_, so variants built for earlier effects stay usable. selectVariant settles the
 * dirty state: it finds or builds the variant for the current parameters and puts it at the front
 * of the list. Renderers therefore set the effects first, call selectVariant next and read
 * currentVariant last.
 */
#include "engine/image/palette.h"

#include <algorithm>
#include <cstring>

#include "engine/image/image.h"
#include "engine/image/pixel_format.h"
#include "engine/stream/binary_stream.h"

namespace {

// Working colours of the variant build, shared by all palettes (one
// thread).
std::vector<ColorVector>& scratchColours() {
  static std::vector<ColorVector> colours;
  return colours;
}

}  // namespace

Palette::Palette() : slots_(minimumSlots, paddingColor) { resetEffects(); }

Palette::Palette(const Palette& other) : Object(), slots_(other.slots_), count_(other.count_) {
  resetEffects();
}

// The user count and any inverse table of this palette stay, but entriesChanged makes the table
// stale, so findColor refills it from the new entries.
Palette& Palette::operator=(const Palette& other) {
  if (this == &other) return *this;
  slots_ = other.slots_;
  count_ = other.count_;
  shadedColors_ = other.shadedColors_;
  multiplyColor_ = other.multiplyColor_;
  fadeColor_ = other.fadeColor_;
  fadeAmount_ = other.fadeAmount_;
  colorizeColor_ = other.colorizeColor_;
  colorizeAmount_ = other.colorizeAmount_;
  desaturation_ = other.desaturation_;
  entriesChanged();
  return *this;
}

Palette::~Palette() = default;

std::uint32_t Palette::memoryUsage() const { return 105 + 4 * count_; }

// Needed whenever slots_ or count_ changes: variantMatches compares only format and effects, so a
// variant of the old entries would otherwise still be taken as a match.
void Palette::entriesChanged() {
  dropVariants();
  dirty_ = true;
  matchingStale_ = true;
}

// currentVariant_ points at an object owned by variants_, so it is cleared along with the list. A
// pointer a caller got earlier from currentVariant() dangles after this.
void Palette::dropVariants() {
  currentVariant_ = nullptr;
  variants_.clear();
}

void Palette::resize(std::uint32_t count) {
  std::size_t slots = std::max<std::size_t>(minimumSlots, count);
  // Slots that stop being entries go back to the padding colour.
  for (std::uint32_t i = count; i < count_ && i < slots_.size(); ++i) slots_[i] = paddingColor;
  // vector::resize fills only the slots it adds, hence the loop above. Going from 300 entries to
  // 100 leaves 256 slots, and without the loop slots 100 to 255 would still show old colours.
  slots_.resize(slots, paddingColor);
  count_ = count;
  entriesChanged();
}

void Palette::setEntry(std::uint32_t index, Color32 colour) {
  if (index >= count_) return;
  slots_[index] = colour;
  entriesChanged();
}

void Palette::setEntries(const Color32* colours, std::uint32_t count) {
  // Built aside: the colours may be this palette's own slots.
  std::vector<Color32> slots(std::max<std::size_t>(minimumSlots, count), paddingColor);
  // With a count of 0 the pointer is not touched, and the table becomes 256 padding slots.
  if (count > 0) std::copy(colours, colours + count, slots.begin());
  slots_.swap(slots);
  count_ = count;
  entriesChanged();
}

// The slots are written after resize has dropped the variants; nothing builds a new one in
// between, so no second entriesChanged is needed.
void Palette::setGreyRamp() {
  resize(256);
  for (std::uint32_t i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(i);
    slots_[i] = Color32{v, v, v, 255};
  }
}

void Palette::read(BIStream& in) {
  std::uint32_t count = 0;
  in >> count;
  if (!acceptColorCount(in, count, maxEntries, "palette")) count = 0;
  slots_.assign(std::max<std::size_t>(minimumSlots, count), paddingColor);
  count_ = count;
  // A short read keeps the count; entries it did not reach stay padding.
  if (count > 0) in.read(slots_.data(), static_cast<std::int32_t>(count * 4));
  entriesChanged();
  // The new count may cross the 256-entry limit of the inverse table. With one user and 300
  // entries read, prepareInverseTable takes the user back and frees the table; with 256 or fewer
  // it sizes the table again.
  if (matchUsers_ != 0) prepareInverseTable();
}

void Palette::write(BOStream& out) const {
  if (!writableColorCount(out, count_, maxEntries, "palette")) return;
  out << count_;
  if (count_ > 0) out.write(slots_.data(), static_cast<std::int32_t>(count_ * 4));
}

void Palette::setMultiplyColor(const ColorVector& colour) {
  // Repeating the current value must not set dirty_, or selectVariant would lose its quick exit
  // and search the cache on every draw.
  if (colour == multiplyColor_) return;
  multiplyColor_ = colour;
  dirty_ = true;
}

void Palette::setFadeColor(const ColorVector& colour, float amount) {
  if (colour == fadeColor_ && amount == fadeAmount_) return;
  fadeColor_ = colour;
  fadeAmount_ = amount;
  dirty_ = true;
}

void Palette::setColorize(const ColorVector& colour, float amount, float desaturation) {
  if (colour == colorizeColor_ && amount == colorizeAmount_ && desaturation == desaturation_) return;
  colorizeColor_ = colour;
  colorizeAmount_ = amount;
  desaturation_ = desaturation;
  dirty_ = true;
}

void Palette::resetEffects() {
  multiplyColor_ = ColorVector::white;
  fadeColor_ = ColorVector::white;
  fadeAmount_ = 0;
  colorizeColor_ = ColorVector::white;
  colorizeAmount_ = 0;
  desaturation_ = 0;
  dirty_ = true;
}

// The order of the steps matters: colourise, then fade, then multiply, so the multiply colour also
// tints what was faded in. Fading fully to white with a multiply colour of 0.5 gives 0.5, not 1.
// Desaturation acts only while colorizeAmount_ is above 0.
void Palette::shadeColor(const ColorVector& in, ColorVector& out) const {
  float c[3] = {in.r, in.g, in.b};
  if (colorizeAmount_ > 0) {
    // Taken once before the loop, which overwrites c channel by channel. The weights add up to 1,
    // so a grey keeps its level.
    float luminance = 0.212671f * c[0] + 0.71516f * c[1] + 0.072169f * c[2];
    const float k[3] = {colorizeColor_.r, colorizeColor_.g, colorizeColor_.b};
    for (int i = 0; i < 3; ++i) {
      float d = c[i] + (luminance - c[i]) * desaturation_;
      float t = d * k[i];
      c[i] = c[i] + (t - c[i]) * colorizeAmount_;
    }
  }
  if (fadeAmount_ > 0) {
    const float f[3] = {fadeColor_.r, fadeColor_.g, fadeColor_.b};
    for (int i = 0; i < 3; ++i) c[i] = c[i] + (f[i] - c[i]) * fadeAmount_;
  }
  out = ColorVector{c[0] * multiplyColor_.r, c[1] * multiplyColor_.g, c[2] * multiplyColor_.b};
}

// buildVariant stores this array and variantMatches compares against it. An effect parameter left
// out here would let two different looks share one variant.
void Palette::currentParameters(float out[12]) const {
  const float values[12] = {colorizeColor_.r, colorizeColor_.g, colorizeColor_.b, colorizeAmount_,
                            desaturation_,    multiplyColor_.r, multiplyColor_.g, multiplyColor_.b,
                            fadeColor_.r,     fadeColor_.g,     fadeColor_.b,     fadeAmount_};
  std::copy(values, values + 12, out);
}

bool Palette::variantMatches(const ShadedVariant& variant, const PixelFormat& format) const {
  if (variant.bitsPerPixel != format.bitsPerPixel || variant.redMask != format.redMask ||
      variant.greenMask != format.greenMask || variant.blueMask != format.blueMask)
    return false;
  float now[12];
  currentParameters(now);
  for (int i = 0; i < 12; ++i)
    if (!(variant.parameters[i] == now[i])) return false;
  return true;
}

void Palette::selectVariant(const PixelFormat& format) {
  // The quick exit compares just the format, since a clear dirty_ already means that the effects
  // and entries are those of the current variant.
  if (!dirty_ && currentVariant_ != nullptr && currentVariant_->bitsPerPixel == format.bitsPerPixel &&
      currentVariant_->redMask == format.redMask && currentVariant_->greenMask == format.greenMask &&
      currentVariant_->blueMask == format.blueMask)
    return;
  currentVariant_ = nullptr;
  std::unique_ptr<ShadedVariant> chosen;
  for (auto it = variants_.begin(); it != variants_.end(); ++it) {
    if (variantMatches(**it, format)) {
      // Moving the owner out and erasing its place lets the variant go back in at the front. The
      // erase invalidates the iterator, so the loop has to stop here.
      chosen = std::move(*it);
      variants_.erase(it);
      break;
    }
  }
  if (!chosen) {
    chosen = std::make_unique<ShadedVariant>();
    buildVariant(*chosen, format);
  }
  // The address is taken before the owner is moved into the list; the variant itself stays where
  // it is on the heap. Being first, it cannot be the one removed when a sixth variant pushes out
  // the last.
  currentVariant_ = chosen.get();
  variants_.insert(variants_.begin(), std::move(chosen));
  while (variants_.size() > maxVariants) variants_.pop_back();
  dirty_ = false;
}

void Palette::buildVariant(ShadedVariant& variant, const PixelFormat& format) {
  ++variantBuilds_;
  variant.bitsPerPixel = format.bitsPerPixel;
  variant.redMask = format.redMask;
  variant.greenMask = format.greenMask;
  variant.blueMask = format.blueMask;
  currentParameters(variant.parameters);
  // Padding slots are shaded like entries, so that every slot a pixel loop
  // may index holds a value.
  const std::size_t slots = slots_.size();
  std::vector<ColorVector>& shaded = scratchColours();
  // Earlier contents of the shared buffer do not matter, as the loop below overwrites each slot.
  shaded.resize(slots);
  for (std::size_t i = 0; i < slots; ++i) shadeColor(ColorVector::fromColor32(slots_[i]), shaded[i]);
  variant.pixels32.clear();
  variant.pixels16.clear();
  if (format.bitsPerPixel == 32) {
    variant.pixels32.resize(slots);
  } else if (format.bitsPerPixel == 16) {
    variant.pixels16.resize(slots);
  } else {
    // For other depths both pixel lists stay empty, yet the variant is still cached, so selecting
    // it again builds nothing.
    return;
  }
  shadedColors_.resize(slots);
  for (std::size_t i = 0; i < slots; ++i) {
    Color32 colour = shaded[i].toColor32(255);
    shadedColors_[i] = colour;
    std::uint32_t value = format.fromColor32(colour);
    if (format.bitsPerPixel == 32) {
      variant.pixels32[i] = value;
    } else {
      variant.pixels16[i] = static_cast<std::uint16_t>(value);
    }
  }
}

std::int32_t Palette::drawSwatches(Image* image, Point at) const {
  if (image == nullptr) return static_cast<std::int32_t>(count_);
  for (std::uint32_t i = 0; i < count_; ++i) {
    // Entry 35 is in column 3 of row 2, so its square starts 30 pixels right of and 20 below the
    // given point. The squares show the stored colours without effects.
    const Point corner =
        at + Point(static_cast<std::int32_t>(i % 16) * 10, static_cast<std::int32_t>(i / 16) * 10);
    image->rect(Rect::ofSize(Point(10, 10)).translated(corner), slots_[i], true, nullptr);
  }
  return static_cast<std::int32_t>(count_);
}
