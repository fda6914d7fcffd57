// The computations of the standard security handler (ISO 32000-1 Algorithms 1 to 7, ISO 32000-2
// Algorithms 2.A, 2.B, 8 to 13), shared by the whole-file document and the direct-access files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pvx {

class TPDFObject;

// How the RC4-family keys (RC4 and AES-128) are derived.
struct TRC4KeyParams {
  int KeyBytes = 5;           // n: 5 to 16
  bool Revision3 = false;     // revision 3 and above: 50 extra MD5 rounds, 19 extra RC4 rounds, the U of Algorithm 5
  bool EncryptMetadata = true;  // false adds FF FF FF FF to the key digest (revision 4 and above)
};

// The password cut to 32 bytes and completed with the padding string.
std::string PadPassword(std::string_view password);
// Algorithm 3, steps a to d: the RC4 key made from the owner password.
std::string OwnerPasswordKey(std::string_view ownerPassword, const TRC4KeyParams& params);
// Algorithm 3: the O value; an empty owner password takes the user password.
std::string ComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword, const TRC4KeyParams& params);
// Algorithm 2: the file key.
std::string ComputeFileKey(std::string_view userPassword, std::string_view o, std::int32_t p, std::string_view id0,
                           const TRC4KeyParams& params);
// Algorithms 4 and 5: the U value (32 bytes).
std::string ComputeUserValue(std::string_view fileKey, std::string_view id0, const TRC4KeyParams& params);
// Algorithm 7, step b: the user password hidden in O, recovered with the owner password's key.
std::string UserPasswordFromOwnerValue(std::string_view ownerKey, std::string_view o, const TRC4KeyParams& params);
// Whether a computed U matches the file's: whole strings for revision 2, the first 16 bytes after.
bool SameUserValue(std::string_view computed, std::string_view stored, const TRC4KeyParams& params);
// Algorithm 1: the key of one object (with "sAlT" for AES-128).
std::string ObjectKey(std::string_view fileKey, std::int32_t number, std::int32_t generation, bool aes);

// AES-256 (revisions 5 and 6). Passwords are cut to 127 bytes.
std::string AES256Hash(std::string_view password, std::string_view salt, std::string_view u, std::int32_t revision);
// The file key when the password is the user password, else nullopt.
std::optional<std::string> AES256UserKey(std::string_view password, std::string_view u, std::string_view ue,
                                         std::int32_t revision);
// The file key when the password is the owner password, else nullopt.
std::optional<std::string> AES256OwnerKey(std::string_view password, std::string_view o, std::string_view u,
                                          std::string_view oe, std::int32_t revision);
// The permissions kept in Perms, when its block decrypts to one ("adb" at byte 9).
std::optional<std::int32_t> AES256PermissionsFromPerms(std::string_view fileKey, std::string_view perms);

struct TAES256Values {
  std::string O, U, OE, UE, Perms;
};
// The dictionary values for a new AES-256 file key, with fresh salts from the system's random source.
TAES256Values ComputeAES256Values(std::string_view fileKey, std::string_view userPassword,
                                  std::string_view ownerPassword, std::int32_t p, bool encryptMetadata,
                                  std::int32_t revision);

// Key bits of a crypt filter: its /Length counts bytes when below 40 (as written by most producers) and
// bits otherwise; without a length, the method's own size.
std::int32_t CryptFilterKeyBits(const TPDFObject* length, std::string_view method);

// Replaces, in place, every string and the raw data of every stream inside an object: dictionary values in
// entry order, array items, a stream's data before its dictionary. A stream whose data must stay as it is
// (metadata kept in clear, an Identity crypt filter) is skipped by skipStream; the /Contents string of a
// signature dictionary (/Type /Sig or /DocTimeStamp, or one with /ByteRange) always stays as it is.
struct TObjectCipher {
  std::function<std::string(std::string_view)> Strings;  // empty: strings stay
  std::function<std::string(std::string_view)> Streams;  // empty: stream data stays
  std::function<bool(const TPDFObject*)> SkipStream;
};
void CryptObjectStrings(TPDFObject* object, const TObjectCipher& cipher);

}  // namespace pvx
