// PKCS#12 files made by the openssl command line for signing tests: private keys are made fresh in a
// temporary folder, never kept in the repository.
#pragma once

#include <string>

namespace pvx::test {

struct TTestPKCS12Files {
  std::string Certificate;  // the self-signed certificate, PEM
  std::string Default;      // certificate and key, exported with the current ciphers
  std::string Legacy;       // certificate and key, exported with RC2 and 3DES (-legacy)
  std::string NoKey;        // the certificate alone
};

// Makes a self-signed RSA 2048 certificate with subject "CN=<commonName>" and its PKCS#12 exports under
// password in folder. Throws std::runtime_error when openssl fails.
TTestPKCS12Files MakeTestPKCS12Files(const std::string& folder, const std::string& password,
                                     const std::string& commonName = "Test Signer");

}  // namespace pvx::test
