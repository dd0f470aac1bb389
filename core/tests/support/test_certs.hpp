#pragma once

#include <filesystem>
#include <string>

namespace velmar_test {

// Certificates made once per test process in a temporary folder.
struct TestCerts {
  std::string ca_file;        // the CA the clients trust
  std::string other_ca_file;  // a CA that signed nothing here
  std::string server_cert;
  std::string server_key;
};

const TestCerts& test_certs();

// A fresh empty folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace velmar_test
