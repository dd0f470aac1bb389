/*
 * Tests the saved window state in three stages: turning it into text and back, fitting it to a
 * screen, and storing it in a file. Parsing and loading give an empty result when no usable size
 * can be read, so callers need no separate error path. The file tests share a fixture that gives
 * each one a fresh folder path, which the code under test or the test itself must create.
 */
#include "state/window_state.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/file_size_limit.hpp"

namespace velmar_desktop_lib::state {
namespace {

using velmar_test::FileSizeLimit;

namespace fs = std::filesystem;

constexpr Size kMinimum{900, 600};

TEST(WindowState, ReadsWhatItWrote) {
  const WindowState state{1400, 900, 40, 60, true, 1.25};
  const auto read = parse_window_state(serialize_window_state(state));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 1400);
  EXPECT_EQ(read->height, 900);
  EXPECT_EQ(read->x, 40);
  EXPECT_EQ(read->y, 60);
  EXPECT_TRUE(read->maximized);
  EXPECT_DOUBLE_EQ(read->zoom, 1.25);
}

// Width and height are both required and must be positive whole numbers that fit an int;
// 99999999999 is above the limit of 2147483647. The last text is not even valid UTF-8 and must be
// refused without an exception escaping.
TEST(WindowState, DamagedTextIsIgnored) {
  for (const char* text : {"", "{", "null", "[]", "\"1200x800\"", "{\"width\":1200}",
                           "{\"width\":\"1200\",\"height\":800}", "{\"width\":0,\"height\":800}",
                           "{\"width\":-5,\"height\":800}", "{\"width\":1200.5,\"height\":800}",
                           "{\"width\":99999999999,\"height\":800}", "\x89PNG\r\n\x1a\n"}) {
    EXPECT_FALSE(parse_window_state(text)) << text;
  }
}

TEST(WindowState, OddPartsFallBackAlone) {
  // A usable size keeps the file; a strange position or zoom is dropped on its own.
  const auto read =
      parse_window_state(R"({"width":1300,"height":850,"x":10,"maximized":"yes","zoom":40})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 1300);
  EXPECT_FALSE(read->x);  // no y: no position
  EXPECT_FALSE(read->maximized);
  // A zoom of 40 is a number but too large, so it is cut to the limit rather than reset.
  EXPECT_DOUBLE_EQ(read->zoom, kMaxZoom);
}

// The size is settled first, as the position depends on it. Off the screen, x = 5000 becomes 1920
// - 1200 = 720, the last place where the full width fits, and y = -300 becomes 0. On the second
// monitor x may run from 1920 to 1920 + 1280 - 1200 = 2000, so 1700 moves to 1920. A missing
// position stays missing, and a screen of zero size changes nothing, or the window would shrink to
// the minimum.
TEST(WindowState, FitsTheScreen) {
  const struct {
    const char* what;
    WindowState state;
    Area screen;
    int width, height;
    std::optional<int> x, y;
  } cases[] = {
      {"fits already", {1200, 800, 100, 50, false, 1}, {0, 0, 1920, 1080}, 1200, 800, 100, 50},
      {"too large shrinks", {3000, 2000, 0, 0, false, 1}, {0, 0, 1366, 740}, 1366, 740, 0, 0},
      {"off the screen comes back",
       {1200, 800, 5000, -300, false, 1},
       {0, 0, 1920, 1080},
       1200,
       800,
       720,
       0},
      {"second monitor's area",
       {1200, 800, 1700, 10, false, 1},
       {1920, 0, 1280, 1024},
       1200,
       800,
       1920,
       10},
      {"never below the minimum",
       {400, 300, {}, {}, false, 1},
       {0, 0, 1920, 1080},
       900,
       600,
       {},
       {}},
      {"unknown screen leaves it",
       {3000, 2000, {}, {}, false, 1},
       {0, 0, 0, 0},
       3000,
       2000,
       {},
       {}},
  };
  for (const auto& c : cases) {
    const WindowState fitted = fit_to_screen(c.state, c.screen, kMinimum);
    EXPECT_EQ(fitted.width, c.width) << c.what;
    EXPECT_EQ(fitted.height, c.height) << c.what;
    EXPECT_EQ(fitted.x, c.x) << c.what;
    EXPECT_EQ(fitted.y, c.y) << c.what;
  }
}

class WindowStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("window-state-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(WindowStateFile, SavedIntoANewFolderAndLoaded) {
  const std::string path = (dir_ / "state" / "window.json").string();
  EXPECT_FALSE(load_window_state(path));  // the first start
  // Neither the folder nor its parent exists yet, so saving has to create both.
  ASSERT_TRUE(save_window_state(path, {1500, 950, {}, {}, false, 0.9}));
  const auto read = load_window_state(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 1500);
  EXPECT_DOUBLE_EQ(read->zoom, 0.9);
  // No temporary file may stay beside the saved one after a successful save.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(WindowStateFile, UnreadableFilesAreIgnored) {
  fs::create_directories(dir_);
  const fs::path garbage = dir_ / "garbage.json";
  // Cut off inside the second key, as a write that stopped midway would leave it.
  std::ofstream(garbage) << "{\"width\": 1200, \"hei";
  EXPECT_FALSE(load_window_state(garbage.string()));
  // A folder where the file should be reads as nothing, and is not overwritten.
  const fs::path folder = dir_ / "folder.json";
  fs::create_directories(folder);
  EXPECT_FALSE(load_window_state(folder.string()));
  EXPECT_FALSE(save_window_state(folder.string(), {1200, 800, {}, {}, false, 1}));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(WindowStateFile, AFailedWriteKeepsTheOldFile) {
  const std::string path = (dir_ / "window.json").string();
  ASSERT_TRUE(save_window_state(path, {1300, 820, {}, {}, false, 1}));
  // The disk takes no more than a few bytes, root or not: the write fails
  // midway, as on a full disk.
  {
    // The limit is eight bytes, and the text up to the width alone is longer, so this save cannot
    // complete.
    const FileSizeLimit full_disk(8);
    EXPECT_FALSE(save_window_state(path, {1400, 900, {}, {}, false, 1}));
  }
  // The width is still 1300 and not 1400, so the failed save has neither replaced nor cut short
  // the earlier file.
  EXPECT_EQ(load_window_state(path)->width, 1300);
}

}  // namespace
}  // namespace velmar_desktop_lib::state
