// Replays saved inputs through a fuzz target without libFuzzer, so the
// sanitizer build of `make test` can run each corpus with gcc: every file of
// every folder given (or every file given) goes to LLVMFuzzerTestOneInput
// once, in name order. A crash is the sanitizers' report; an unreadable
// input or an empty corpus is a failure of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool collect(const fs::path& given, std::vector<fs::path>& inputs) {
  std::error_code error;
  if (fs::is_regular_file(given, error)) {
    inputs.push_back(given);
    return true;
  }
  if (!fs::is_directory(given, error)) {
    std::cerr << "replay: " << given.string() << ": not a file or folder\n";
    return false;
  }
  for (fs::directory_iterator it(given, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) {
      inputs.push_back(it->path());
    }
  }
  if (error) {
    std::cerr << "replay: " << given.string() << ": " << error.message() << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], inputs)) {
      return 2;
    }
  }
  if (inputs.empty()) {
    std::cerr << "replay: no inputs\n";
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    if (file.bad()) {
      std::cerr << "replay: " << input.string() << ": could not be read\n";
      return 2;
    }
    // libFuzzer never passes a null pointer, even for an empty input.
    static const std::uint8_t empty = 0;
    const auto* data = bytes.empty() ? &empty : reinterpret_cast<const std::uint8_t*>(bytes.data());
    LLVMFuzzerTestOneInput(data, bytes.size());
  }
  std::cout << "replay: " << inputs.size() << " inputs\n";
  return 0;
}
