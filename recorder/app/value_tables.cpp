/*
 * Turns stored indexes and channel modes into sample rates, sample sizes, bit rates and channel
 * counts. The table functions hand a table, or a slice of one, to Lookup together with a fallback.
 * An index is a plain position, so inserting a value in the middle of a table changes the meaning
 * of indexes already stored.
 */
#include "recorder/app/value_tables.h"

#include <span>

namespace pvx::recorder {

namespace {

constexpr std::int32_t kFallbackBitRate = 192;

// The MP3 bit rates in kbps; the constant and average tables use them all, the variable minimum all but the
// last, the variable maximum all but the first.
constexpr std::int32_t kMp3BitRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

std::int32_t Lookup(std::span<const std::int32_t> table, std::int32_t index, std::int32_t fallback) {
  return index >= 0 && static_cast<std::size_t>(index) < table.size() ? table[static_cast<std::size_t>(index)]
                                                                       : fallback;
}

}  // namespace

std::int32_t SampleRateOf(std::int32_t index) {
  static constexpr std::int32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
  return Lookup(kRates, index, 44100);
}

std::int32_t BitsPerSampleOf(std::int32_t index) {
  static constexpr std::int32_t kBits[] = {8, 16, 24, 32};
  return Lookup(kBits, index, 16);
}

// The two mode numberings differ: mode 1 is mono here but gives two channels in Mp3ModeToChannels.
std::int32_t ModeToChannels(std::int32_t mode) { return mode == 1 ? 1 : 2; }

std::int32_t Mp3ModeToChannels(std::int32_t mode) { return mode == 3 ? 1 : 2; }

std::int32_t Mp3CBRBitRateOf(std::int32_t index) { return Lookup(kMp3BitRates, index, kFallbackBitRate); }

std::int32_t Mp3ABRBitRateOf(std::int32_t index) { return Lookup(kMp3BitRates, index, kFallbackBitRate); }

// The slice ends at 256: index 12 gives 256, and index 13 already falls back to 192.
std::int32_t Mp3VBRMinBitRateOf(std::int32_t index) {
  return Lookup(std::span(kMp3BitRates).first(13), index, kFallbackBitRate);
}

// Skipping the first entry shifts the table: index 0 gives 40 and index 12 gives 320.
std::int32_t Mp3VBRMaxBitRateOf(std::int32_t index) {
  return Lookup(std::span(kMp3BitRates).subspan(1), index, kFallbackBitRate);
}

std::int32_t OggABRBitRateOf(std::int32_t index) {
  static constexpr std::int32_t kRates[] = {64, 96, 128, 160, 192, 256, 350};
  return Lookup(kRates, index, kFallbackBitRate);
}

}  // namespace pvx::recorder
