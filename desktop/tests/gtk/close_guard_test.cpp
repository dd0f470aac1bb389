// Closing the window against a real window and web view (run under scripts/with-display).
#include "platform/gtk/close_guard.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace velmar_desktop_lib::platform::gtk {
namespace {

// Stands in for the page: counts the close requests it is sent.
class RecordedEvents final : public PageEvents {
 public:
  std::vector<std::string> kinds;
  void emit(const std::string& kind, const nlohmann::ordered_json&) override {
    kinds.push_back(kind);
  }
};

constexpr guint kAnswerWaitMs = 300;

class CloseGuardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  CloseGuardTest() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer gone) {
                       *static_cast<bool*>(gone) = true;
                     }),
                     &destroyed_);
    guard_.attach(GTK_WINDOW(window_), view_);
    gtk_widget_show_all(window_);
  }
  ~CloseGuardTest() override {
    if (!destroyed_) {
      gtk_widget_destroy(window_);
    }
  }

  void load(const char* base) {
    bool loaded = false;
    const gulong id =
        g_signal_connect(view_, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                           if (event == WEBKIT_LOAD_FINISHED) {
                             *static_cast<bool*>(done) = true;
                           }
                         }),
                         &loaded);
    webkit_web_view_load_html(view_, "<p>page</p>", base);
    while (!loaded) {
      g_main_context_iteration(nullptr, TRUE);
    }
    g_signal_handler_disconnect(view_, id);
  }

  // The close button: a delete event, as the window manager sends it.
  void press_close() {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  // Runs the main loop for a while, or until the window is gone.
  void run_for(guint ms) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
    while (!destroyed_ && g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }

  RecordedEvents events_;
  CloseGuard guard_{"velmar://app", events_, kAnswerWaitMs};
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool destroyed_ = false;
};

TEST_F(CloseGuardTest, WithoutTheProgramsPageTheWindowClosesAtOnce) {
  load("https://elsewhere.example/");
  press_close();
  EXPECT_TRUE(destroyed_);
  EXPECT_TRUE(events_.kinds.empty());
}

TEST_F(CloseGuardTest, ThePageIsAskedAndItsAnswerDecides) {
  load("velmar://app/");
  press_close();
  EXPECT_FALSE(destroyed_);
  EXPECT_EQ(events_.kinds, std::vector<std::string>{"close-requested"});

  // The page asks the user, who keeps the window: no wait closes it.
  guard_.answer(CloseAnswer::wait);
  run_for(2 * kAnswerWaitMs);
  EXPECT_FALSE(destroyed_);
  guard_.answer(CloseAnswer::stay);
  guard_.answer(CloseAnswer::close);  // not asked any more: the page cannot close by itself
  run_for(50);
  EXPECT_FALSE(destroyed_);

  press_close();
  guard_.answer(CloseAnswer::close);
  run_for(50);
  EXPECT_TRUE(destroyed_);
}

TEST_F(CloseGuardTest, APageThatNeverAnswersStillLetsTheWindowClose) {
  load("velmar://app/");
  press_close();
  run_for(kAnswerWaitMs / 2);
  EXPECT_FALSE(destroyed_);
  run_for(2 * kAnswerWaitMs);
  EXPECT_TRUE(destroyed_);
}

// The page waits in its question and hangs there: closing again still ends.
TEST_F(CloseGuardTest, ClosingAgainWhileThePageAsksClosesWithoutAnAnswer) {
  load("velmar://app/");
  press_close();
  guard_.answer(CloseAnswer::wait);
  run_for(2 * kAnswerWaitMs);
  EXPECT_FALSE(destroyed_);
  press_close();
  run_for(2 * kAnswerWaitMs);
  EXPECT_TRUE(destroyed_);
  EXPECT_EQ(events_.kinds.size(), 2U);
}

}  // namespace
}  // namespace velmar_desktop_lib::platform::gtk
