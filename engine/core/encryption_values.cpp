/*
 * Turns an encryption dictionary into plain values, a password into the file key, and that key
 * into the functions that transform strings and streams. ReadEncryptValues has to run first,
 * because the password checks and the cipher work only from the TPDFEncryption it fills. Both
 * password functions try the byte forms of the password in turn, and a key comes back only once it
 * has been checked against the stored values. EncryptionObjectCipher then takes such a key
 * together with the same values.
 */
#include "engine/core/encryption_values.h"

#include <algorithm>

#include "engine/core/aes_text.h"
#include "engine/core/pdf_object.h"
#include "engine/core/rc4.h"
#include "engine/core/text_strings.h"
#include "platform/os/ansi_code_page.h"

namespace pvx {

namespace {

// Any value of the encryption dictionary, and of its crypt filters, may be an indirect object: producers
// write /CF, a crypt filter or even /O and /U that way, and other readers take them.
std::int32_t IntegerValue(const TPDFDictionary& dictionary, std::string_view key) {
  // A missing entry or one of another type reads as 0. For /V and /R that matches no supported
  // pair, so a damaged dictionary ends up as an unsupported handler.
  const TPDFNumeric* number = pdf_cast<TPDFNumeric>(dictionary.GetValue(key, true));
  return number ? static_cast<std::int32_t>(number->GetInteger()) : 0;
}

std::string BytesValue(const TPDFDictionary& dictionary, std::string_view key) {
  const TPDFString* string = pdf_cast<TPDFString>(dictionary.GetValue(key, true));
  return string ? string->GetValue() : std::string();
}

std::string NameValue(const TPDFDictionary& dictionary, std::string_view key) {
  const TPDFName* name = pdf_cast<TPDFName>(dictionary.GetValue(key, true));
  return name ? name->GetValue() : std::string();
}

// A stream that carries its own Identity crypt filter is stored in clear.
bool HasIdentityCryptFilter(const TPDFStream* stream) {
  const TPDFDictionary* dictionary = stream->Dictionary();
  // Only a Crypt filter that comes first counts: /Crypt alone or [/Crypt /FlateDecode] qualifies,
  // [/FlateDecode /Crypt] does not.
  const TPDFObject* filter = dictionary->GetValue("Filter");
  bool crypt = false;
  if (const TPDFName* name = pdf_cast<TPDFName>(filter)) crypt = name->GetValue() == "Crypt";
  if (const TPDFArray* array = pdf_cast<TPDFArray>(filter))
    crypt = array->Count() > 0 && pdf_cast<TPDFName>(array->GetItem(0)) &&
            pdf_cast<TPDFName>(array->GetItem(0))->GetValue() == "Crypt";
  if (!crypt) return false;
  const TPDFObject* parms = dictionary->GetValue("DecodeParms");
  // Parameters in an array run parallel to the filters, so item 0 belongs to the Crypt filter
  // found above.
  if (const TPDFArray* array = pdf_cast<TPDFArray>(parms)) parms = array->GetItem(0);
  const TPDFDictionary* parameters = pdf_cast<TPDFDictionary>(parms);
  const TPDFName* name = parameters ? pdf_cast<TPDFName>(parameters->GetValue("Name")) : nullptr;
  // Identity is the default name, so a Crypt filter without parameters or without /Name also means
  // data in clear.
  return !name || name->GetValue() == "Identity";
}

// Notes the objects that the dictionary's values refer to, down through the crypt filters.
void NoteValueObjects(const TPDFDictionary& dictionary, int depth, std::vector<std::int32_t>& numbers) {
  constexpr int kFilterDepth = 2;  // /CF, then each crypt filter
  for (std::int32_t i = 0; i < dictionary.Count(); ++i) {
    TPDFObject* value = dictionary.GetEntry(i).Value;
    if (const TPDFIndRef* reference = pdf_cast<TPDFIndRef>(value)) {
      // An object already noted was also followed then. Skipping the whole entry keeps the numbers
      // unique and stops references that lead back to an earlier object.
      if (std::find(numbers.begin(), numbers.end(), reference->ObjectNumber()) != numbers.end()) continue;
      numbers.push_back(reference->ObjectNumber());
      value = dictionary.GetValue(dictionary.GetEntry(i).Key->GetValue(), true);
    }
    // The encryption dictionary is depth 0, /CF depth 1 and a crypt filter depth 2. References
    // inside a crypt filter are still noted, but dictionaries below it are not entered. Direct
    // dictionaries are entered too, since they may hold references themselves.
    if (const TPDFDictionary* inner = pdf_cast<TPDFDictionary>(value); inner && depth < kFilterDepth)
      NoteValueObjects(*inner, depth + 1, numbers);
  }
}

// The file key when the user password key derived from bytes matches U.
std::optional<std::string> MatchingRC4Key(std::string_view userPassword, const TPDFEncryption& values,
                                          std::string_view id0) {
  const TRC4KeyParams params = RC4KeyParams(values);
  std::string key = ComputeFileKey(userPassword, values.O, values.P, id0, params);
  // The password cannot be compared directly. The key derived from it is used to compute a user
  // value, and only a match with the stored U shows that the key is right.
  if (!SameUserValue(ComputeUserValue(key, id0, params), values.U, params)) return std::nullopt;
  return key;
}

// Passes the key through unchanged, and on the way replaces P by the permissions that the key
// unlocks in Perms. When Perms yields none, P stays as the dictionary gave it.
std::optional<std::string> AcceptAES256Key(std::optional<std::string> key, TPDFEncryption& values) {
  if (key)
    if (const auto p = AES256PermissionsFromPerms(*key, values.Perms)) values.P = *p;
  return key;
}

}  // namespace

// Resets nothing, so values should be freshly constructed: RC4 leaves CipherKind as it was, an
// unsupported handler leaves V and R untouched, and object numbers are appended.
void ReadEncryptValues(const TPDFDictionary& encrypt, TPDFEncryption& values) {
  NoteValueObjects(encrypt, 0, values.ValueObjectNumbers);
  values.P = IntegerValue(encrypt, "P");
  if (NameValue(encrypt, "Filter") != "Standard") return;
  const std::int32_t v = IntegerValue(encrypt, "V");
  const std::int32_t r = IntegerValue(encrypt, "R");
  const TPDFBoolean* metadata = pdf_cast<TPDFBoolean>(encrypt.GetValue("EncryptMetadata", true));
  auto keep = [&] {
    values.R = r;
    values.V = v;
    values.O = BytesValue(encrypt, "O");
    values.U = BytesValue(encrypt, "U");
    // Metadata kept in clear only where the revision can say so.
    values.EncryptMetadata = r < 4 || !metadata || metadata->GetValue();
  };
  if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
    keep();
    values.KeyLength = v == 2 ? IntegerValue(encrypt, "Length") : 40;
  } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
    // Strings and streams name a crypt filter of /CF, or Identity for data stored in clear.
    const std::string stringFilter = NameValue(encrypt, "StrF");
    const std::string streamFilter = NameValue(encrypt, "StmF");
    const TPDFDictionary* filters = pdf_cast<TPDFDictionary>(encrypt.GetValue("CF", true));
    // One crypt filter settles the cipher and the key length. It is the stream filter, unless
    // streams are Identity; then the string filter decides, and if that is Identity too no filter
    // is needed at all.
    const std::string used = streamFilter != "Identity" ? streamFilter : stringFilter;
    const TPDFDictionary* filter =
        filters && !used.empty() ? pdf_cast<TPDFDictionary>(filters->GetValue(used, true)) : nullptr;
    const std::string method = filter ? NameValue(*filter, "CFM") : std::string();
    const bool aes = (v == 4 && method == "AESV2") || (v == 5 && method == "AESV3");
    // The method has to suit the version: V2 or AESV2 with 4, AESV3 with 5. Otherwise nothing is
    // kept and the handler counts as unsupported.
    if ((filter || used == "Identity") && (aes || (v == 4 && method == "V2") || used == "Identity")) {
      keep();
      // A missing /StrF or /StmF means Identity, the default.
      values.StringsInClear = stringFilter.empty() || stringFilter == "Identity";
      values.StreamsInClear = streamFilter.empty() || streamFilter == "Identity";
      // A filter that does not give its key length uses the one of the dictionary.
      const TPDFObject* filterLength = filter ? filter->GetValue("Length", true) : nullptr;
      if (!filterLength) filterLength = encrypt.GetValue("Length", true);
      values.KeyLength = CryptFilterKeyBits(filterLength, v == 5 ? "AESV3" : method);
      // Holds even when both filters are Identity, so a password is still checked the AES-256 way
      // for these revisions.
      if (v == 5) {
        values.OE = BytesValue(encrypt, "OE");
        values.UE = BytesValue(encrypt, "UE");
        values.Perms = BytesValue(encrypt, "Perms");
        values.CipherKind = 2;
      } else if (method == "AESV2") {
        values.CipherKind = 1;
      }
    }
  }
}

bool IsStoredInClear(const TPDFEncryption& values, std::int32_t number) {
  return number == values.EncryptObjectNumber ||
         std::find(values.ValueObjectNumbers.begin(), values.ValueObjectNumbers.end(), number) !=
             values.ValueObjectNumbers.end();
}

// Both flags start out false and are set only for a supported crypt filter handler, so an
// unsupported one never passes as needing no key.
bool NeedsNoFileKey(const TPDFEncryption& values) { return values.StringsInClear && values.StreamsInClear; }

// The order is the order of trying. Forms that come out equal, as for plain ASCII text, are kept
// once, which saves a second key derivation.
std::vector<std::string> PasswordByteForms(const std::u16string& password, std::int32_t revision) {
  std::vector<std::string> forms;
  auto add = [&forms](std::string form) {
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  };
  if (revision >= 5) add(WideToUTF8(password));
  add(WideToAnsi(password));
  const std::string pdfDoc = WideToPDFTextString(password, false);
  // A leading FE FF marks UTF-16 text, so the password has no PDFDocEncoding form to try.
  if (revision < 5 && !pdfDoc.starts_with("\xFE\xFF")) add(pdfDoc);
  return forms;
}

TRC4KeyParams RC4KeyParams(const TPDFEncryption& values) {
  TRC4KeyParams params;
  // AES-128 always takes 16 bytes. For RC4 a length from 40 to 127 bits is divided down to whole
  // bytes, so 40 gives 5 and 64 gives 8; anything else gives 16.
  if (values.CipherKind != 0 || values.KeyLength >= 128 || values.KeyLength < 40)
    params.KeyBytes = 16;
  else
    params.KeyBytes = values.KeyLength / 8;
  params.Revision3 = values.R >= 3;
  params.EncryptMetadata = values.EncryptMetadata;
  return params;
}

// The first form that passes the check wins. Values change only when an AES-256 key is accepted,
// so a failed attempt can be followed by another password or by the owner check.
std::optional<std::string> UserPasswordFileKey(const std::u16string& password, TPDFEncryption& values,
                                               std::string_view id0) {
  for (const std::string& bytes : PasswordByteForms(password, values.R)) {
    std::optional<std::string> key = values.CipherKind == 2
                                         ? AcceptAES256Key(AES256UserKey(bytes, values.U, values.UE, values.R), values)
                                         : MatchingRC4Key(bytes, values, id0);
    if (key) return key;
  }
  return std::nullopt;
}

std::optional<std::string> OwnerPasswordFileKey(const std::u16string& password, TPDFEncryption& values,
                                                std::string_view id0) {
  for (const std::string& bytes : PasswordByteForms(password, values.R)) {
    std::optional<std::string> key;
    if (values.CipherKind == 2) {
      key = AcceptAES256Key(AES256OwnerKey(bytes, values.O, values.U, values.OE, values.R), values);
    } else {
      const TRC4KeyParams params = RC4KeyParams(values);
      // The owner value holds the user password encrypted under a key made from the owner
      // password. Recovering it and running the user check rejects a wrong owner password, since
      // the result then fails to match U.
      key = MatchingRC4Key(UserPasswordFromOwnerValue(OwnerPasswordKey(bytes, params), values.O, params), values, id0);
    }
    if (key) return key;
  }
  return std::nullopt;
}

// The lambdas copy the key and the metadata flag, so the cipher may outlive both arguments. RC4 is
// its own inverse, which is why encrypt matters only for AES.
TObjectCipher EncryptionObjectCipher(const TPDFEncryption& values, const std::string& key, bool encrypt) {
  TObjectCipher cipher;
  std::function<std::string(std::string_view)> transform;
  if (values.CipherKind == 0)
    transform = [key](std::string_view data) { return RC4Crypt(key, data); };
  else if (encrypt)
    transform = [key](std::string_view data) { return AESEncryptText(key, data); };
  else
    transform = [key](std::string_view data) { return AESDecryptText(key, data); };
  // A function left unset stands for data that stays as it is.
  if (!values.StringsInClear) cipher.Strings = transform;
  if (!values.StreamsInClear) cipher.Streams = transform;
  const bool metadataInClear = !values.EncryptMetadata;
  // Cross-reference streams are never encrypted.
  cipher.SkipStream = [metadataInClear](const TPDFObject* object) {
    const TPDFStream* stream = pdf_cast<TPDFStream>(object);
    const std::string type = stream->Dictionary()->GetTypeName();
    return type == "XRef" || HasIdentityCryptFilter(stream) || (metadataInClear && type == "Metadata");
  };
  return cipher;
}

}  // namespace pvx
