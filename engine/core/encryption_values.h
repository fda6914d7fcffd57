// The values of a standard security handler's /Encrypt dictionary and the password checks made against
// them, shared by the whole-file document and the files read by direct access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/security_algorithms.h"

namespace pvx {

class TPDFDictionary;

// The /Encrypt values of a file.
struct TPDFEncryption {
  bool Encrypted = false;
  bool ValuesRead = false;
  std::int32_t KeyLength = 0;  // bits
  std::int32_t R = 0;
  std::int32_t V = 0;  // 0 when the handler is not one the engine supports
  std::string O, U, OE, UE, Perms;
  std::int32_t P = 0;
  std::uint8_t CipherKind = 0;  // 0 RC4, 1 AES-128, 2 AES-256
  std::int32_t EncryptObjectNumber = 0;
  // The objects that values of the dictionary (and of its crypt filters) refer to. Like the dictionary
  // itself they are stored in clear, as other readers take them.
  std::vector<std::int32_t> ValueObjectNumbers;
  bool EncryptMetadata = true;
  bool StringsInClear = false;  // /StrF /Identity
  bool StreamsInClear = false;  // /StmF /Identity
};

// Reads a standard /Encrypt dictionary into values: every field but Encrypted, ValuesRead and
// EncryptObjectNumber. P and the value objects are read whatever the handler; the other values only for a
// supported handler.
void ReadEncryptValues(const TPDFDictionary& encrypt, TPDFEncryption& values);

// True for the encryption dictionary's own object and the objects of its values: they have no object key.
bool IsStoredInClear(const TPDFEncryption& values, std::int32_t number);

// True when strings and streams are all stored in clear (both filters Identity), so that only embedded
// files, through their own filter, are encrypted: the pages need no file key, and the file opens without
// its password as other readers open it.
bool NeedsNoFileKey(const TPDFEncryption& values);

// The byte forms a password may take: revisions 5 and 6 use UTF-8 (what other producers write) and fall
// back to the ANSI code page; older revisions use the ANSI code page and then PDFDocEncoding.
std::vector<std::string> PasswordByteForms(const std::u16string& password, std::int32_t revision);

// How RC4 and AES-128 keys of these values are derived: the revision, not the key length, decides
// whether the revision 3 algorithms apply.
TRC4KeyParams RC4KeyParams(const TPDFEncryption& values);

// The file key when password is the user (owner) password of the values, else nothing. id0 is the first
// string of the trailer's /ID. An accepted AES-256 password replaces P by the one kept in Perms.
std::optional<std::string> UserPasswordFileKey(const std::u16string& password, TPDFEncryption& values,
                                               std::string_view id0);
std::optional<std::string> OwnerPasswordFileKey(const std::u16string& password, TPDFEncryption& values,
                                                std::string_view id0);

// What encrypting or decrypting one object with its key touches: strings and streams unless an Identity
// crypt filter keeps them in clear; never cross-reference streams, nor metadata kept in clear.
TObjectCipher EncryptionObjectCipher(const TPDFEncryption& values, const std::string& key, bool encrypt);

}  // namespace pvx
