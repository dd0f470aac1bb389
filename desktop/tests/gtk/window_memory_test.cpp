// The window's memory and zoom against a real window and web view (run under
// scripts/with-display).
#include "platform/gtk/window_memory.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace velmar_desktop_lib::platform::gtk {
namespace {

namespace fs = std::filesystem;

// GTK keeps gtk-xft-dpi in 1024ths of a dot per inch, so 96 dpi, the scale of 1.0, is 98304.
constexpr int kUnscaledXftDpi = 96 * 1024;

class WindowMemoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  WindowMemoryTest() {
    // A leftover folder from an earlier process with the same id would otherwise be read as a
    // saved state.
    fs::remove_all(dir_);
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  }
  ~WindowMemoryTest() override {
    // GtkSettings is shared by the whole process, so a scale left behind would change the zoom in
    // later tests.
    set_text_scale(kUnscaledXftDpi);
    if (window_ != nullptr) {
      gtk_widget_destroy(GTK_WIDGET(window_));
    }
    fs::remove_all(dir_);
  }

  void set_text_scale(int xft_dpi) {
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", xft_dpi, nullptr);
  }
  // Activates the window's accelerators directly, so the test needs neither keyboard focus nor a
  // key event through the main loop.
  void press(guint key) {
    ASSERT_TRUE(gtk_accel_groups_activate(G_OBJECT(window_), key, GDK_CONTROL_MASK)) << key;
  }
  double zoom() const { return webkit_web_view_get_zoom_level(view_); }

  // Must stay declared before path_, whose initializer reads it.
  fs::path dir_ = fs::temp_directory_path() / ("window-memory-" + std::to_string(::getpid()));
  std::string path_ = (dir_ / "window.json").string();
  GtkWindow* window_;
  WebKitWebView* view_;
};

TEST_F(WindowMemoryTest, ZoomFollowsTheDesktopTextScaleTimesTheUsersOwn) {
  set_text_scale(kUnscaledXftDpi);
  WindowMemory memory(window_, view_, path_, {1200, 800}, {900, 600});
  EXPECT_DOUBLE_EQ(zoom(), 1.0);
  // 98304 * 3 / 2 is 147456, one and a half times the unscaled value, hence the zoom of 1.5.
  set_text_scale(kUnscaledXftDpi * 3 / 2);
  EXPECT_DOUBLE_EQ(zoom(), 1.5);

  press(GDK_KEY_equal);
  EXPECT_DOUBLE_EQ(zoom(), 1.5 * 1.1);
  press(GDK_KEY_minus);
  press(GDK_KEY_minus);
  // The user's part goes from 1.1 to 1.0 and then to 1 / 1.1 = 0.90909, which has to be rounded to
  // 0.91: the unrounded value would miss by far more than the tolerance.
  EXPECT_NEAR(zoom(), 1.5 * 0.91, 1e-9);
  press(GDK_KEY_0);
  EXPECT_DOUBLE_EQ(zoom(), 1.5);
  set_text_scale(-1);  // the desktop's default
  EXPECT_DOUBLE_EQ(zoom(), 1.0);
}

TEST_F(WindowMemoryTest, TheUsersZoomIsKeptAndComesBack) {
  set_text_scale(kUnscaledXftDpi);
  {
    WindowMemory memory(window_, view_, path_, {1200, 800}, {900, 600});
    press(GDK_KEY_plus);
    press(GDK_KEY_plus);
  }  // written when it goes
  const auto kept = state::load_window_state(path_);
  ASSERT_TRUE(kept);
  EXPECT_DOUBLE_EQ(kept->zoom, 1.21);

  // Puts the view back to 1.0, so that 1.21 can only come from the saved file and not from the
  // previous block.
  webkit_web_view_set_zoom_level(view_, 1.0);
  WindowMemory again(window_, view_, path_, {1200, 800}, {900, 600});
  EXPECT_DOUBLE_EQ(zoom(), 1.21);
}

TEST_F(WindowMemoryTest, AFirstStartTakesTheGivenSize) {
  // The fixture has removed the folder, so there is no saved size to prefer over 1200 by 800.
  WindowMemory memory(window_, view_, path_, {1200, 800}, {900, 600});
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window_, &width, &height);
  EXPECT_EQ(width, 1200);
  EXPECT_EQ(height, 800);
}

}  // namespace
}  // namespace velmar_desktop_lib::platform::gtk
