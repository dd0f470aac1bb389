/*
 * Creates uniquely named folders that delete themselves, and runs a shell script once to fill one
 * with the certificates tests share by path.
 */
#include "support/test_certs.hpp"

#include <cstdlib>
#include <stdexcept>

namespace velmar_test {

TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so afterwards this string holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmar-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const TestCerts& test_certs() {
  // Static, so the files outlast the call and the returned paths stay usable by later tests.
  static TempDir folder;
  static const TestCerts certs = [] {
    const std::string command =
        std::string("'") + VELMAR_TEST_CERT_SCRIPT + "' '" + folder.path().string() + "'";
    if (std::system(command.c_str()) != 0) {
      throw std::runtime_error("could not make test certificates");
    }
    const auto at = [](const char* name) { return (folder.path() / name).string(); };
    return TestCerts{at("ca.pem"), at("other-ca.pem"), at("server.pem"), at("server.key")};
  }();
  return certs;
}

}  // namespace velmar_test
