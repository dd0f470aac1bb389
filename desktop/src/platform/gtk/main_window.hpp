#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <string>

#include "assets/asset_table.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/script_bridge.hpp"
#include "platform/platform.hpp"

namespace velmar_desktop_lib::platform::gtk {

struct WindowConfig {
  std::string title;
  std::string version;  // "major.minor.patch", told to automation clients
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string page_origin;  // "velmar://app" or the development server
  std::string start_uri;
  std::string data_dir;  // persistent website data (local storage)
  std::string cache_dir;
  bool serve_assets = true;  // answer the page's scheme from the asset table
  bool automation = false;   // let WebDriver drive this window
};

// The one window: a webview on the page, locked to the page's origin.
class MainWindow {
 public:
  static std::expected<std::unique_ptr<MainWindow>, std::string> create(
      const WindowConfig& config, const assets::AssetTable& assets, ScriptBridge& bridge,
      Opener& opener);
  MainWindow(WindowConfig config, Opener& opener) : config_(std::move(config)), opener_(opener) {}
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  // Shows the window and loads the page.
  void show();

 private:
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_destroyed(GtkWidget* window, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession* session,
                                                      gpointer self);

  WindowConfig config_;
  Opener& opener_;
  GObjectPtr<WebKitWebContext> context_;
  GtkWindow* window_ = nullptr;    // owned by GTK's toplevel list
  WebKitWebView* view_ = nullptr;  // owned by the window
  gint64 last_reload_us_ = 0;      // monotonic time of the last reload after a crash
};

}  // namespace velmar_desktop_lib::platform::gtk
