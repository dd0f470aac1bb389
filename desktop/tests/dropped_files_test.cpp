/*
 * Creates real files in a scratch folder, passes their URIs to sort_dropped in one call and checks
 * both lists it returns: image paths, decoded and in drop order, and refused names with their
 * reasons.
 */
#include "bridge/dropped_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace velmar_desktop_lib::bridge {
namespace {

namespace fs = std::filesystem;

TEST(DroppedFiles, OnlyLocalImagesAreTakenInOrderTheRestRefusedWithTheirReason) {
  const fs::path folder = fs::temp_directory_path() / ("velmar-drop-" + std::to_string(::getpid()));
  fs::create_directories(folder / "Фото дома");
  // Each file holds a single x, so no verdict can rest on real image data. The uppercase JPG must
  // still count as an image, and photo.png.exe must be judged by its last extension.
  for (const char* name : {"кухня.JPG", "b.png", "notes.txt", "photo.png.exe", "c.webp"}) {
    std::ofstream(folder / name) << "x";
  }
  const std::string base = "file://" + folder.string() + "/";

  const DroppedFiles sorted = sort_dropped({
      base + "b.png",
      base + "%D0%BA%D1%83%D1%85%D0%BD%D1%8F.JPG",  // кухня.JPG
      base + "notes.txt",
      base + "photo.png.exe",
      base + "%D0%A4%D0%BE%D1%82%D0%BE%20%D0%B4%D0%BE%D0%BC%D0%B0/",  // a folder
      base + "gone.png",
      "https://example.org/x.png",
      base + "c.webp",
  });

  EXPECT_EQ(sorted.images,
            (std::vector<std::string>{(folder / "b.png").string(), (folder / "кухня.JPG").string(),
                                      (folder / "c.webp").string()}));
  std::vector<std::pair<std::string, std::string>> refused;
  for (const auto& entry : sorted.refused) {
    refused.emplace_back(entry.name, entry.reason);
  }
  // gone.png was never created, so a fitting extension alone is not enough. The folder's name
  // comes back decoded and without its trailing slash.
  EXPECT_EQ(refused, (std::vector<std::pair<std::string, std::string>>{
                         {"notes.txt", "not-image"},
                         {"photo.png.exe", "not-image"},
                         {"Фото дома", "folder"},
                         {"gone.png", "not-image"},
                         {"x.png", "not-local"},
                     }));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace velmar_desktop_lib::bridge
