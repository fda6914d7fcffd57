#include "engine/images/picture_formats.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace pvx {

namespace {

std::string Key(std::string_view extension) {
  if (extension.starts_with('.')) extension.remove_prefix(1);
  std::string key(extension);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

// Made on first use, so that registrations of static objects of any unit find it.
std::map<std::string, TPictureFormat>& Formats() {
  static std::map<std::string, TPictureFormat> formats;
  return formats;
}

}  // namespace

void RegisterPictureFormat(TPictureFormat format) {
  std::string key = Key(format.Extension);
  Formats()[std::move(key)] = std::move(format);
}

void UnregisterPictureFormat(std::string_view extension) { Formats().erase(Key(extension)); }

const TPictureFormat* FindPictureFormat(std::string_view extension) {
  const auto found = Formats().find(Key(extension));
  return found == Formats().end() ? nullptr : &found->second;
}

TPictureFormatRegistration::TPictureFormatRegistration(TPictureFormat format) : fExtension(format.Extension) {
  RegisterPictureFormat(std::move(format));
}

TPictureFormatRegistration::~TPictureFormatRegistration() { UnregisterPictureFormat(fExtension); }

}  // namespace pvx
