/*
 * Checks path lookup, unpacking and content types, using the table built into the test program and
 * small tables made by hand. Lookup falls back to /index.html, so a non-null result alone does not
 * show that the requested file was found; the tests compare the path too. Changing the fixture
 * folder can change which candidate wins in the first test.
 */
#include "assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmar_desktop_lib::assets {
namespace {

// The fixture table is generated at build time from tests/fixture-assets.
TEST(AssetLookup, FollowsTheFallbackOrder) {
  const struct {
    const char* request;
    const char* served;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/about", "/about.html"},      // path + ".html"
      {"/docs", "/docs/index.html"},  // path + "/index.html"
      {"/logo.svg", "/logo.svg"},
      {"/logo", "/index.html"},  // no extension other than ".html" is tried
      {"/assets/app-1a2b3c.js", "/assets/app-1a2b3c.js"},
      {"/assets/missing.js", "/index.html"},
      {"/no/such/page", "/index.html"},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* asset = find_asset(embedded_assets(), c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

TEST(AssetLookup, EarlierCandidateWins) {
  const EmbeddedAsset all[] = {
      {"/index.html", {}, 0},
      {"/report", {}, 0},
      {"/report.html", {}, 0},
      {"/report/index.html", {}, 0},
  };
  const EmbeddedAsset without_exact[] = {all[0], all[2], all[3]};
  const EmbeddedAsset folder_only[] = {all[0], all[3]};
  EXPECT_EQ(find_asset(all, "/report")->path, "/report");
  EXPECT_EQ(find_asset(without_exact, "/report")->path, "/report.html");
  EXPECT_EQ(find_asset(folder_only, "/report")->path, "/report/index.html");
}

TEST(AssetLookup, NothingWithoutIndexPage) {
  // Without /index.html the last fallback has nothing to give, yet an exact match still works.
  const EmbeddedAsset entries[] = {{"/logo.svg", {}, 0}};
  EXPECT_EQ(find_asset(entries, "/anything"), nullptr);
  EXPECT_EQ(find_asset(entries, ""), nullptr);
  EXPECT_EQ(find_asset(entries, "/logo.svg")->path, "/logo.svg");
}

TEST(AssetTable, HoldsEveryFileOfTheFolderAndRestoresItsBytes) {
  const std::filesystem::path root = FIXTURE_ASSETS_DIR;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    ++files;
    const std::string key = "/" + std::filesystem::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string original(std::istreambuf_iterator<char>(in), {});
    const EmbeddedAsset* asset = find_asset(embedded_assets(), key);
    ASSERT_NE(asset, nullptr) << key;
    // A key missing from the table would come back as /index.html, which the null check above lets
    // pass.
    ASSERT_EQ(asset->path, key);
    EXPECT_EQ(decompress(*asset), original) << key;
  }
  // Every file was found above, so an equal count means the table holds no extra entries, such as
  // ones for files since deleted.
  EXPECT_EQ(embedded_assets().size(), files);
}

TEST(AssetTable, DamagedDataIsNotServed) {
  const unsigned char garbage[] = {0xff, 0x00, 0x13, 0x37};
  // Bytes that cannot be unpacked give nullopt, not an empty or partial string.
  EXPECT_EQ(decompress({"/x.js", garbage, 10}), std::nullopt);
  // Right data, wrong recorded size: refused rather than served short.
  const EmbeddedAsset& real = *find_asset(embedded_assets(), "/index.html");
  EXPECT_EQ(decompress({real.path, real.compressed, real.size + 1}), std::nullopt);
}

// The extension is matched without regard to case and runs from the last dot of the last path
// segment: /archive.tar.gz is judged by "gz", which has no type here and gets the generic one.
TEST(ContentType, ByExtension) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-4f2a.js", "text/javascript; charset=utf-8"},  // module scripts
      {"/assets/APP.JS", "text/javascript; charset=utf-8"},
      {"/assets/chunk.mjs", "text/javascript; charset=utf-8"},
      {"/assets/index-4f2a.css", "text/css; charset=utf-8"},
      {"/logo.svg", "image/svg+xml"},
      {"/fonts/Golos-Regular.ttf", "font/ttf"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/photo.png", "image/png"},
      {"/data.json", "application/json"},
      {"/logo", "application/octet-stream"},
      {"/v1.2/logo", "application/octet-stream"},  // a dot in a folder is no extension
      {"/archive.tar.gz", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  }
}

}  // namespace
}  // namespace velmar_desktop_lib::assets
