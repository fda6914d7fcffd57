// The abstract hash class with its exception, and the block machinery that MD5, SHA-1 and SHA-2 share:
// bytes gathered into blocks of sixteen words, the padding with a 1 bit, zeros and the message length in
// bits, and the digest written word by word.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/tobject.h"

namespace pvx {

class EDCP_hash : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TDCP_hash : public TObject {
public:
  // Starts a computation over: burns what came before and loads the initial chaining words.
  virtual void Init() = 0;
  // Pads, returns the digest and burns the state. Raises EDCP_hash when the hash is not initialized.
  virtual std::string Final() = 0;
  // Zeroes the whole state and clears the initialized flag.
  virtual void Burn() = 0;
  // Adds bytes. Raises EDCP_hash when the hash is not initialized.
  virtual void Update(std::string_view data) = 0;

protected:
  void CheckInitialized() const {
    if (!fInitialized) throw EDCP_hash("Hash not initialized");
  }

  bool fInitialized = false;
};

// A hash over blocks of sixteen words whose padding ends in the bit count as two words, in the byte order
// that the algorithm also uses for reading blocks and writing the digest.
template <typename Word, std::size_t StateWords, bool BigEndian>
class TDCP_blockhash : public TDCP_hash {
public:
  static constexpr std::size_t kBlockSize = 16 * sizeof(Word);

  void Burn() override {
    fState.fill(0);
    fBlock.fill(0);
    fIndex = 0;
    fByteCount = 0;
    fInitialized = false;
  }

  void Update(std::string_view data) override {
    CheckInitialized();
    fByteCount += data.size();
    while (!data.empty()) {
      const std::size_t take = std::min(kBlockSize - fIndex, data.size());
      std::memcpy(fBlock.data() + fIndex, data.data(), take);
      fIndex += take;
      data.remove_prefix(take);
      if (fIndex == kBlockSize) {
        Compress(fBlock.data());
        fIndex = 0;
      }
    }
  }

protected:
  // The sixteen words of a block in the algorithm's byte order.
  static std::array<Word, 16> LoadBlock(const std::uint8_t* block) {
    std::array<Word, 16> words{};
    for (std::size_t w = 0; w < 16; ++w)
      for (std::size_t i = 0; i < sizeof(Word); ++i)
        words[w] |= static_cast<Word>(block[w * sizeof(Word) + (BigEndian ? sizeof(Word) - 1 - i : i)]) << (8 * i);
    return words;
  }

  void Start(const std::array<Word, StateWords>& initial) {
    Burn();
    fState = initial;
    fInitialized = true;
  }

  // The digest of the first digestWords chaining words; the state is burned afterwards.
  std::string Finish(std::size_t digestWords) {
    CheckInitialized();
    // Two words of bit count: the byte count times 8, carried into the high word.
    constexpr std::size_t kCountSize = 2 * sizeof(Word);
    const std::uint64_t bitsLow = fByteCount << 3;
    const std::uint64_t bitsHigh = fByteCount >> 61;
    fBlock[fIndex++] = 0x80;
    if (fIndex > kBlockSize - kCountSize) {
      std::fill(fBlock.begin() + fIndex, fBlock.end(), 0);
      Compress(fBlock.data());
      fIndex = 0;
    }
    std::fill(fBlock.begin() + fIndex, fBlock.end(), 0);
    for (std::size_t i = 0; i < kCountSize; ++i) {
      const std::uint64_t part = i < 8 ? bitsLow >> (8 * i) : bitsHigh >> (8 * (i - 8));
      fBlock[BigEndian ? kBlockSize - 1 - i : kBlockSize - kCountSize + i] = static_cast<std::uint8_t>(part);
    }
    Compress(fBlock.data());
    std::string digest(digestWords * sizeof(Word), '\0');
    for (std::size_t w = 0; w < digestWords; ++w)
      for (std::size_t i = 0; i < sizeof(Word); ++i)
        digest[w * sizeof(Word) + (BigEndian ? sizeof(Word) - 1 - i : i)] =
            static_cast<char>(fState[w] >> (8 * i));
    Burn();
    return digest;
  }

  // Folds one block of kBlockSize bytes into the chaining words.
  virtual void Compress(const std::uint8_t* block) = 0;

  std::array<Word, StateWords> fState{};

private:
  std::array<std::uint8_t, kBlockSize> fBlock{};
  std::size_t fIndex = 0;
  std::uint64_t fByteCount = 0;
};

// The digest of bytes in one call: a fresh hash object initialized, updated and finished.
template <typename THash>
std::string DigestOfBytes(std::string_view data) {
  THash hash;
  hash.Init();
  hash.Update(data);
  return hash.Final();
}

}  // namespace pvx
