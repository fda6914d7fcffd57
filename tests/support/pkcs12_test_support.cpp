#include "tests/support/pkcs12_test_support.h"

#include <stdexcept>

#include "tests/support/test_support.h"

namespace pvx::test {

namespace {

void RunOpenSSL(const std::string& arguments) {
  if (RunCommand("openssl " + arguments + " 2>&1").Status != 0) throw std::runtime_error("openssl " + arguments + " failed");
}

}  // namespace

TTestPKCS12Files MakeTestPKCS12Files(const std::string& folder, const std::string& password,
                                     const std::string& commonName) {
  TTestPKCS12Files files;
  const std::string key = folder + "/key.pem";
  files.Certificate = folder + "/certificate.pem";
  files.Default = folder + "/default.p12";
  files.Legacy = folder + "/legacy.p12";
  files.NoKey = folder + "/nokey.p12";
  RunOpenSSL("req -x509 -newkey rsa:2048 -nodes -days 2 -subj " + ShellQuote("/CN=" + commonName) + " -keyout " +
             ShellQuote(key) + " -out " + ShellQuote(files.Certificate));
  const std::string common = " -in " + ShellQuote(files.Certificate) + " -passout " + ShellQuote("pass:" + password);
  RunOpenSSL("pkcs12 -export -inkey " + ShellQuote(key) + common + " -out " + ShellQuote(files.Default));
  RunOpenSSL("pkcs12 -export -legacy -inkey " + ShellQuote(key) + common + " -out " + ShellQuote(files.Legacy));
  RunOpenSSL("pkcs12 -export -nokeys" + common + " -out " + ShellQuote(files.NoKey));
  return files;
}

}  // namespace pvx::test
