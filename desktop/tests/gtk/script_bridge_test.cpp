// The script bridge against a real web view (run under scripts/with-display).
#include "platform/gtk/script_bridge.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/gtk/close_guard.hpp"
#include "platform/gtk/desktop_watch.hpp"
#include "platform/gtk/dialogs.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/opener.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

// The bridge's tests show no notifications.
class NoNotices final : public Notices {
 public:
  void set_enabled(bool) override {}
  void signed_out() override {}
};

class ScriptBridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  velmar_core::api::ApiClient client_{
      "http://127.0.0.1:1",
      velmar_core::auth::TokenStore("velmar-bridge-test", velmar_core::auth::memory_store())};
  GtkDialogs dialogs_;
  GioOpener opener_;
  bridge::FileGrants grants_;
  ScriptBridge bridge_{"velmar://app"};
  bridge::ConnectionWatch connection_{bridge_};
  bridge::TaskPool pool_{1};
  bridge::PendingLink links_;
  NoNotices notices_;
  CloseGuard close_guard_{"velmar://app", bridge_};
  bridge::Dispatcher dispatcher_{"main",
                                 {client_, dialogs_, opener_, pool_, grants_, bridge_, connection_,
                                  links_, notices_, close_guard_}};
};

// Evaluates an expression in the view's page and waits for its text.
std::string page_value(WebKitWebView* view, const char* expression) {
  struct Wait {
    std::string text;
    bool done = false;
  } wait;
  webkit_web_view_evaluate_javascript(
      view, expression, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& w = *static_cast<Wait*>(data);
        GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        if (value) {
          GCharPtr text(jsc_value_to_string(value.get()));
          w.text = text.get();
        }
        w.done = true;
      },
      &wait);
  while (!wait.done) {
    g_main_context_iteration(nullptr, TRUE);
  }
  return wait.text;
}

void load_page(WebKitWebView* view, const char* html, const char* base) {
  bool loaded = false;
  const gulong id = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
        if (event == WEBKIT_LOAD_FINISHED) {
          *static_cast<bool*>(done) = true;
        }
      }),
      &loaded);
  webkit_web_view_load_html(view, html, base);
  while (!loaded) {
    g_main_context_iteration(nullptr, TRUE);
  }
  g_signal_handler_disconnect(view, id);
}

// Host events reach the program's page as DOM events, text intact, and never a
// page of another origin.
TEST_F(ScriptBridgeTest, EventsReachOnlyTheProgramsPage) {
  constexpr const char* kRecorder =
      "<script>window.got = [];"
      "addEventListener('velmar-host', e => got.push(e.detail));</script>";
  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  bridge_.set_view(view);

  load_page(view, kRecorder, "velmar://app/");
  bridge_.emit("progress", {{"id", 7}, {"text", "Иванов </script> \u2028"}});
  EXPECT_EQ(page_value(view, "JSON.stringify(got)"),
            "[{\"kind\":\"progress\",\"detail\":{\"id\":7,\"text\":\"Иванов </script> \u2028\"}}]");

  load_page(view, kRecorder, "https://elsewhere.example/");
  bridge_.emit("progress", {{"id", 8}});
  EXPECT_EQ(page_value(view, "JSON.stringify(got)"), "[]");
  gtk_widget_destroy(window);
}

TEST(HighContrast, FollowsGtkThemeThenTheThemeSetting) {
  struct Case {
    const char* env;
    const char* setting;
    bool high;
  };
  for (const Case& c : {
           Case{nullptr, "Adwaita", false},
           Case{nullptr, "HighContrast", true},
           Case{nullptr, "HighContrastInverse", true},
           Case{"", "HighContrast", true},  // an empty GTK_THEME is no choice
           Case{"HighContrast", "Adwaita", true},
           Case{"Adwaita:dark", "HighContrast", false},  // GTK_THEME wins, as in GTK
           Case{nullptr, nullptr, false},
       }) {
    EXPECT_EQ(wants_high_contrast(c.env, c.setting), c.high)
        << (c.env ? c.env : "(unset)") << " / " << (c.setting ? c.setting : "(none)");
  }
}

// A high-contrast theme chosen while the program runs is told to the page at
// once, and every page loaded since carries the mark from its first moment;
// going back to the default theme takes both away.
TEST_F(ScriptBridgeTest, HighContrastThemeMarksThePageAndTellsIt) {
  constexpr const char* kRecorder =
      "<script>window.got = [];"
      "window.early = String(document.documentElement.dataset.contrast);"
      "addEventListener('velmar-host', e => got.push(e.detail));</script>";
  g_unsetenv("GTK_THEME");
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  bridge_.set_view(view);
  ContrastWatch watch(view, bridge_);

  load_page(view, kRecorder, "velmar://app/");
  EXPECT_EQ(page_value(view, "early"), "undefined");
  g_object_set(settings, "gtk-theme-name", "HighContrast", nullptr);
  EXPECT_EQ(page_value(view, "JSON.stringify(got)"),
            R"([{"kind":"contrast","detail":{"high":true}}])");
  load_page(view, kRecorder, "velmar://app/");
  EXPECT_EQ(page_value(view, "early"), "more") << "marked before the page's own script ran";

  g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
  EXPECT_EQ(page_value(view, "JSON.stringify(got)"),
            R"([{"kind":"contrast","detail":{"high":false}}])");
  load_page(view, kRecorder, "velmar://app/");
  EXPECT_EQ(page_value(view, "early"), "undefined");
  gtk_widget_destroy(window);
}

// A message handled between the window's destruction and the loop's end
// must not reach the destroyed view.
TEST_F(ScriptBridgeTest, ForgetsTheViewWhenTheWindowIsDestroyed) {
  ScriptBridge bridge("velmar://app");
  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  bridge.set_view(view);
  EXPECT_EQ(bridge.view(), view);

  gtk_widget_destroy(window);
  EXPECT_EQ(bridge.view(), nullptr);
}

// The other order: the bridge goes first and leaves no handler on the view.
TEST_F(ScriptBridgeTest, ABridgeGoneFirstLeavesNothingBehind) {
  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  {
    ScriptBridge bridge("velmar://app");
    bridge.set_view(view);
  }
  gtk_widget_destroy(window);  // would call into the freed bridge
}

}  // namespace
}  // namespace velmar_desktop_lib::platform::gtk
