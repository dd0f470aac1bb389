#include "velmar_desktop/run.hpp"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <thread>

#include "app_config.hpp"
#include "assets/asset_table.hpp"
#include "bridge/dispatcher.hpp"
#include "platform/gtk/dialogs.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/opener.hpp"
#include "platform/gtk/script_bridge.hpp"
#include "velmar_core/api.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_desktop_lib {
namespace {

namespace gtk = platform::gtk;

int fail_start(const std::string& reason) {
  std::fprintf(stderr, "ошибка запуска приложения Velmar: %s\n", reason.c_str());
  return 1;
}

// Network commands mostly wait on the server, so the pool is wider than the
// number of cores.
std::size_t pool_size() {
  return std::max<std::size_t>(8, 2 * std::thread::hardware_concurrency());
}

std::string user_folder(const char* base) {
  return std::string(base) + "/" + std::string(config::kAppId) + "/webview";
}

gtk::WindowConfig window_config(bool automation) {
  gtk::WindowConfig window;
  window.title = config::kProductName;
  window.version = config::kVersion;
  window.width = 1200;
  window.height = 800;
  window.min_width = 900;
  window.min_height = 600;
  window.page_origin = config::kPageOrigin;
  window.start_uri = std::string(config::kPageOrigin) + "/";
  window.data_dir = user_folder(g_get_user_data_dir());
  window.cache_dir = user_folder(g_get_user_cache_dir());
  window.serve_assets = !config::kDevServer;
  window.automation = automation;
  return window;
}

}  // namespace

int run(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  bool automation = false;
  for (const char* arg : args.subspan(args.empty() ? 0 : 1)) {
    if (std::string_view(arg) == "--automation") {
      automation = true;
    } else {
      return fail_start("неизвестный параметр " + std::string(arg));
    }
  }

  const std::string app_id(config::kAppId);
  g_set_prgname(app_id.c_str());
  g_set_application_name(std::string(config::kProductName).c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail_start("не удалось подключиться к графическому дисплею");
  }
  gtk_window_set_default_icon_name(app_id.c_str());  // installed under this name
  if (!config::kDevServer &&
      assets::find_asset(assets::embedded_assets(), "/index.html") == nullptr) {
    return fail_start("в программе нет страницы index.html");
  }

  velmar_core::api::ApiClient client(
      std::string(config::kBaseUrl),
      velmar_core::auth::TokenStore(app_id, velmar_core::auth::secret_service_store()));
  gtk::GtkDialogs dialogs;
  gtk::GioOpener opener;
  bridge::FileGrants grants;
  bridge::TaskPool pool(pool_size());
  bridge::Dispatcher dispatcher(std::string(config::kWindowLabel),
                                {client, dialogs, opener, pool, grants});
  gtk::ScriptBridge script_bridge(dispatcher, std::string(config::kPageOrigin));

  const assets::AssetTable assets = assets::embedded_assets();
  auto window = gtk::MainWindow::create(window_config(automation), assets, script_bridge, opener);
  if (!window) {
    return fail_start(window.error());
  }
  dialogs.set_parent((*window)->window());
  (*window)->show();
  gtk_main();
  // The window is gone: transfers in flight end now instead of keeping an
  // invisible process alive, and the pool's workers are free to be joined.
  client.abort_transfers();
  return 0;
}

}  // namespace velmar_desktop_lib
