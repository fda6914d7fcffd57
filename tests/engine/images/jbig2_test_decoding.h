// Decoding a JBIG2 page for tests: with the engine's decoder, and with jbig2dec as the outside reference.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/images/jbig2_decoder.h"
#include "tests/engine/images/jbig2_test_files.h"
#include "tests/support/test_support.h"

namespace pvx::test {

// The decoded page; an empty picture when Decode answers false. EJBIG2Error passes through. With a page limit,
// as a PDF image of that size decodes it.
inline TBilevelPicture DecodeJBIG2Page(const std::string& data, const std::string& globals = {},
                                       std::int32_t limitWidth = 0, std::int32_t limitHeight = 0) {
  TPVXJBIG2Decoder decoder;
  decoder.SetPageLimit(limitWidth, limitHeight);
  TBilevelPicture picture;
  if (!decoder.Decode(data, globals)) return picture;
  picture.Width = decoder.Width();
  picture.Height = decoder.Height();
  TJBIG2ByteArray row;
  for (std::int32_t y = 0; y < decoder.Height(); ++y) {
    EXPECT_TRUE(decoder.GetScanline(y, row)) << y;
    picture.Pixels.insert(picture.Pixels.end(), row.begin(), row.end());
  }
  return picture;
}

inline bool HasJbig2dec() { return RunCommand("command -v jbig2dec >/dev/null 2>&1").Status == 0; }

// What jbig2dec makes of a file (arguments: the file, or with embedded the globals and page streams); an empty
// picture when it makes nothing.
inline TBilevelPicture Jbig2decPage(const std::string& arguments, bool embedded) {
  TTempDir folder;
  const std::string output = folder.File("page.pbm");
  RunCommand(std::string("jbig2dec -q") + (embedded ? " -e" : "") + " -t pbm -o " + ShellQuote(output) + " " +
             arguments + " >/dev/null 2>&1");
  return std::filesystem::exists(output) ? ReadPBM(ReadFileBytes(output)) : TBilevelPicture{};
}

// jbig2dec's page of an embedded stream with its globals.
inline TBilevelPicture Jbig2decEmbeddedPage(const std::string& data, const std::string& globals = {}) {
  TTempDir folder;
  const std::string page = folder.File("page.jb2");
  WriteFileBytes(page, data);
  std::string arguments = ShellQuote(page);
  if (!globals.empty()) {
    const std::string globalsFile = folder.File("globals.jb2");
    WriteFileBytes(globalsFile, globals);
    arguments = ShellQuote(globalsFile) + " " + arguments;
  }
  return Jbig2decPage(arguments, true);
}

}  // namespace pvx::test
