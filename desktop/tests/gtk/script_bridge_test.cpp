// The script bridge against a real web view (run under scripts/with-display).
#include "platform/gtk/script_bridge.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/gtk/dialogs.hpp"
#include "platform/gtk/opener.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

class ScriptBridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  velmar_core::api::ApiClient client_{
      "http://127.0.0.1:1",
      velmar_core::auth::TokenStore("velmar-bridge-test", velmar_core::auth::memory_store())};
  GtkDialogs dialogs_;
  GioOpener opener_;
  bridge::FileGrants grants_;
  bridge::TaskPool pool_{1};
  bridge::Dispatcher dispatcher_{"main", {client_, dialogs_, opener_, pool_, grants_}};
};

// A message handled between the window's destruction and the loop's end
// must not reach the destroyed view.
TEST_F(ScriptBridgeTest, ForgetsTheViewWhenTheWindowIsDestroyed) {
  ScriptBridge bridge(dispatcher_, "velmar://app");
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
    ScriptBridge bridge(dispatcher_, "velmar://app");
    bridge.set_view(view);
  }
  gtk_widget_destroy(window);  // would call into the freed bridge
}

}  // namespace
}  // namespace velmar_desktop_lib::platform::gtk
