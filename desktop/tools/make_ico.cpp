// Build-time tool: packs PNG images into one Windows icon (.ico).
//
//   make_ico <output.ico> <size>:<image.png>...
//
// An .ico file is a 6-byte header, one 16-byte entry per image, then the
// images; PNG data may be stored as is.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
  unsigned size;
  std::string png;
};

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_ico <output.ico> <size>:<image.png>...\n";
    return 2;
  }
  std::vector<Image> images;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t colon = arg.find(':');
    if (colon == std::string::npos) {
      std::cerr << "make_ico: expected <size>:<image.png>, got " << arg << "\n";
      return 2;
    }
    const unsigned size = static_cast<unsigned>(std::stoul(arg.substr(0, colon)));
    std::ifstream in(arg.substr(colon + 1), std::ios::binary);
    if (!in || size == 0 || size > 256) {
      std::cerr << "make_ico: cannot use " << arg << "\n";
      return 1;
    }
    images.push_back({size, std::string(std::istreambuf_iterator<char>(in), {})});
  }

  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // type: icon
  put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const Image& image : images) {
    out += static_cast<char>(image.size == 256 ? 0 : image.size);  // width, 0 means 256
    out += static_cast<char>(image.size == 256 ? 0 : image.size);  // height
    out += '\0';                                                   // palette size
    out += '\0';                                                   // reserved
    put16(out, 1);                                                 // colour planes
    put16(out, 32);                                                // bits per pixel
    put32(out, static_cast<std::uint32_t>(image.png.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(image.png.size());
  }
  for (const Image& image : images) {
    out += image.png;
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::cerr << "make_ico: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
