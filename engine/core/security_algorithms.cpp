#include "engine/core/security_algorithms.h"

#include "engine/core/aes_text.h"
#include "engine/core/md5.h"
#include "engine/core/pdf_object.h"
#include "engine/core/rc4.h"
#include "engine/core/sha2.h"
#include "platform/crypto/random_bytes.h"

namespace pvx {

namespace {

constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
const std::string kZeroIV(16, '\0');

std::string MD5(std::string_view data) { return DigestToBytes(MD5OfBytes(data)); }

std::string XorKey(std::string_view key, int value) {
  std::string result(key);
  for (char& c : result) c = static_cast<char>(c ^ value);
  return result;
}

std::string LittleEndian(std::uint32_t value, int bytes) {
  std::string result;
  for (int i = 0; i < bytes; ++i) result += static_cast<char>((value >> (8 * i)) & 0xFF);
  return result;
}

// Bytes from..from+count of text, zeros where the text is shorter.
std::string Slice(std::string_view text, std::size_t from, std::size_t count) {
  std::string result(count, '\0');
  for (std::size_t i = 0; i < count && from + i < text.size(); ++i) result[i] = text[from + i];
  return result;
}

std::string CutPassword(std::string_view password) { return std::string(password.substr(0, 127)); }

}  // namespace

std::string PadPassword(std::string_view password) {
  std::string padded(password.substr(0, 32));
  padded.append(reinterpret_cast<const char*>(kPadding), 32 - padded.size());
  return padded;
}

std::string OwnerPasswordKey(std::string_view ownerPassword, const TRC4KeyParams& params) {
  std::string hash = MD5(PadPassword(ownerPassword));
  if (params.Revision3)
    for (int i = 0; i < 50; ++i) hash = MD5(hash);
  return hash.substr(0, static_cast<std::size_t>(params.KeyBytes));
}

std::string ComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword,
                              const TRC4KeyParams& params) {
  const std::string key = OwnerPasswordKey(ownerPassword.empty() ? userPassword : ownerPassword, params);
  std::string o = RC4Crypt(key, PadPassword(userPassword));
  if (params.Revision3)
    for (int i = 1; i <= 19; ++i) o = RC4Crypt(XorKey(key, i), o);
  return o;
}

std::string ComputeFileKey(std::string_view userPassword, std::string_view o, std::int32_t p, std::string_view id0,
                           const TRC4KeyParams& params) {
  std::string input = PadPassword(userPassword);
  input += o;
  input += LittleEndian(static_cast<std::uint32_t>(p), 4);
  input += id0;
  if (!params.EncryptMetadata) input += "\xFF\xFF\xFF\xFF";
  const std::size_t n = static_cast<std::size_t>(params.KeyBytes);
  std::string hash = MD5(input);
  if (params.Revision3)
    for (int i = 0; i < 50; ++i) hash = MD5(hash.substr(0, n));
  return hash.substr(0, n);
}

std::string ComputeUserValue(std::string_view fileKey, std::string_view id0, const TRC4KeyParams& params) {
  if (!params.Revision3) return RC4Crypt(fileKey, PadPassword(""));
  std::string u = RC4Crypt(fileKey, MD5(PadPassword("") + std::string(id0)));
  for (int i = 1; i <= 19; ++i) u = RC4Crypt(XorKey(fileKey, i), u);
  return u + std::string(16, '\0');
}

std::string UserPasswordFromOwnerValue(std::string_view ownerKey, std::string_view o, const TRC4KeyParams& params) {
  if (!params.Revision3) return RC4Crypt(ownerKey, o);
  std::string x(o);
  for (int i = 19; i >= 0; --i) x = RC4Crypt(XorKey(ownerKey, i), x);
  return x;
}

bool SameUserValue(std::string_view computed, std::string_view stored, const TRC4KeyParams& params) {
  if (!params.Revision3) return computed == stored;
  return stored.size() >= 16 && computed.substr(0, 16) == stored.substr(0, 16);
}

std::string ObjectKey(std::string_view fileKey, std::int32_t number, std::int32_t generation, bool aes) {
  std::string input(fileKey);
  input += LittleEndian(static_cast<std::uint32_t>(number), 3);
  input += LittleEndian(static_cast<std::uint32_t>(generation), 2);
  if (aes) input += "sAlT";
  return MD5(input).substr(0, std::min<std::size_t>(fileKey.size() + 5, 16));
}

std::string AES256Hash(std::string_view password, std::string_view salt, std::string_view u, std::int32_t revision) {
  const std::string p = CutPassword(password);
  std::string k = SHA256OfBytes(p + std::string(salt) + std::string(u));
  if (revision < 6) return k;
  for (int round = 1;; ++round) {
    std::string k1;
    const std::string block = p + k + std::string(u);
    k1.reserve(block.size() * 64);
    for (int i = 0; i < 64; ++i) k1 += block;
    const std::string e = AESCBCEncrypt(std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), k1);
    // The first 16 bytes as a big-endian number modulo 3: 256 is 1 modulo 3, so the byte sum serves.
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(e[i]);
    switch (sum % 3) {
      case 0: k = SHA256OfBytes(e); break;
      case 1: k = SHA384OfBytes(e); break;
      default: k = SHA512OfBytes(e); break;
    }
    if (round >= 64 && static_cast<unsigned char>(e.back()) <= round - 32) break;
  }
  return k.substr(0, 32);
}

std::optional<std::string> AES256UserKey(std::string_view password, std::string_view u, std::string_view ue,
                                         std::int32_t revision) {
  if (AES256Hash(password, Slice(u, 32, 8), "", revision) != Slice(u, 0, 32)) return std::nullopt;
  const std::string key = AES256Hash(password, Slice(u, 40, 8), "", revision);
  return AESCBCDecrypt(key, kZeroIV, Slice(ue, 0, 32));
}

std::optional<std::string> AES256OwnerKey(std::string_view password, std::string_view o, std::string_view u,
                                          std::string_view oe, std::int32_t revision) {
  const std::string u48 = Slice(u, 0, 48);
  if (AES256Hash(password, Slice(o, 32, 8), u48, revision) != Slice(o, 0, 32)) return std::nullopt;
  const std::string key = AES256Hash(password, Slice(o, 40, 8), u48, revision);
  return AESCBCDecrypt(key, kZeroIV, Slice(oe, 0, 32));
}

std::optional<std::int32_t> AES256PermissionsFromPerms(std::string_view fileKey, std::string_view perms) {
  const std::string block = AESCBCDecrypt(fileKey, kZeroIV, Slice(perms, 0, 16));
  if (block.empty() || block.find("adb") != 9) return std::nullopt;
  std::uint32_t p = 0;
  for (int i = 3; i >= 0; --i) p = (p << 8) | static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(p);
}

TAES256Values ComputeAES256Values(std::string_view fileKey, std::string_view userPassword,
                                  std::string_view ownerPassword, std::int32_t p, bool encryptMetadata,
                                  std::int32_t revision) {
  TAES256Values values;
  std::string salts = RandomBytes(16);
  values.U = AES256Hash(userPassword, salts.substr(0, 8), "", revision) + salts;
  values.UE = AESCBCEncrypt(AES256Hash(userPassword, salts.substr(8, 8), "", revision), kZeroIV, fileKey);
  salts = RandomBytes(16);
  values.O = AES256Hash(ownerPassword, salts.substr(0, 8), values.U, revision) + salts;
  values.OE = AESCBCEncrypt(AES256Hash(ownerPassword, salts.substr(8, 8), values.U, revision), kZeroIV, fileKey);
  const std::string block = LittleEndian(static_cast<std::uint32_t>(p), 4) + "\xFF\xFF\xFF\xFF" +
                            (encryptMetadata ? "T" : "F") + "adb" + RandomBytes(4);
  values.Perms = AESCBCEncrypt(fileKey, kZeroIV, block);
  return values;
}

std::int32_t CryptFilterKeyBits(const TPDFObject* length, std::string_view method) {
  if (method == "AESV3") return 256;
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(length);
  if (!number) return method == "AESV2" ? 128 : 40;
  const std::int64_t value = number->GetInteger();
  return static_cast<std::int32_t>(value < 40 ? value * 8 : std::min<std::int64_t>(value, 128));
}

namespace {

// The signature in a signature dictionary's /Contents covers the file as written, so that string never goes
// through the cipher, either way (ISO 32000-1, 7.6.1).
bool IsSignatureContents(const TPDFDictionary* dictionary, const TPDFDictionaryEntry& entry) {
  if (!entry.Key || entry.Key->GetValue() != "Contents" || !pdf_cast<TPDFString>(entry.Value)) return false;
  const std::string type = dictionary->GetTypeName();
  return type == "Sig" || type == "DocTimeStamp" || dictionary->IndexOfKey("ByteRange") >= 0;
}

void Walk(TPDFObject* object, const TObjectCipher& cipher, int depth) {
  if (!object || depth > kMaxObjectNesting) return;
  switch (object->Kind()) {
    case TPDFObjectKind::String:
      if (cipher.Strings) {
        TPDFString* string = pdf_cast<TPDFString>(object);
        string->SetValue(cipher.Strings(string->GetValue()));
      }
      break;
    case TPDFObjectKind::Array: {
      const TPDFArray* array = pdf_cast<TPDFArray>(object);
      for (std::int32_t i = 0; i < array->Count(); ++i) Walk(array->GetItem(i), cipher, depth + 1);
      break;
    }
    case TPDFObjectKind::Dictionary: {
      const TPDFDictionary* dictionary = pdf_cast<TPDFDictionary>(object);
      for (std::int32_t i = 0; i < dictionary->Count(); ++i) {
        const TPDFDictionaryEntry entry = dictionary->GetEntry(i);
        if (!IsSignatureContents(dictionary, entry)) Walk(entry.Value, cipher, depth + 1);
      }
      break;
    }
    case TPDFObjectKind::Stream: {
      TPDFStream* stream = pdf_cast<TPDFStream>(object);
      if (cipher.Streams && !(cipher.SkipStream && cipher.SkipStream(stream)))
        stream->SetRawData(cipher.Streams(stream->RawData()));
      Walk(stream->Dictionary(), cipher, depth + 1);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void CryptObjectStrings(TPDFObject* object, const TObjectCipher& cipher) { Walk(object, cipher, 0); }

}  // namespace pvx
