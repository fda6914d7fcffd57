/*
 * Checks that TSharedLibrary loads a library by name and that Bind fills a typed function pointer
 * from it. Both failures are raised as ESharedLibrary.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/os/shared_library.h"

namespace pvx {
namespace {

using TVersionFunction = const char* (*)();

TEST(SharedLibraryTest, BindsEntryPointsAndSaysWhatIsMissing) {
  const TSharedLibrary zlib("libz.so.1");
  TVersionFunction version = nullptr;
  zlib.Bind("zlibVersion", version);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version()).substr(0, 2), "1.");

  // A try block is used because the message is checked too: it has to name the entry point, or
  // nobody could tell which one is missing.
  try {
    zlib.Bind("noSuchEntryPoint", version);
    FAIL() << "a missing entry point was bound";
  } catch (const ESharedLibrary& error) {
    EXPECT_NE(std::string(error.what()).find("noSuchEntryPoint"), std::string::npos) << error.what();
  }
  try {
    TSharedLibrary missing("libnosuchlibrary.so.9");
    FAIL() << "a missing library was opened";
  } catch (const ESharedLibrary& error) {
    EXPECT_NE(std::string(error.what()).find("libnosuchlibrary.so.9"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace pvx
