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
#include "cli/command_line.hpp"
#include "platform/gtk/application.hpp"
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

std::string base_name(const char* path) {
  const gtk::GCharPtr name(g_path_get_basename(path));
  return name.get();
}

std::string user_folder(const char* base) {
  return std::string(base) + "/" + std::string(config::kAppId) + "/webview";
}

// The last good answers for reading offline: cache, since losing them costs
// only the offline view; one folder per program, beside the webview's.
std::string offline_folder(const std::string& app_id) {
  return std::string(g_get_user_cache_dir()) + "/" + app_id + "/offline";
}

velmar_core::api::ClientOptions client_options(const std::string& app_id) {
  velmar_core::api::ClientOptions options;
  options.offline_folder = offline_folder(app_id);
  return options;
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

// Everything the window works with, built once the program knows it is the
// instance that opens the window. Members are destroyed in reverse order: the
// window first, the client last.
struct Host {
  explicit Host(const std::string& app_id)
      : client(std::string(config::kBaseUrl),
               velmar_core::auth::TokenStore(app_id, velmar_core::auth::secret_service_store()),
               client_options(app_id)),
        pool(pool_size()),
        script_bridge(std::string(config::kPageOrigin)),
        dispatcher(std::string(config::kWindowLabel),
                   {client, dialogs, opener, pool, grants, script_bridge}) {
    script_bridge.set_dispatcher(&dispatcher);
  }

  velmar_core::api::ApiClient client;
  gtk::GtkDialogs dialogs;
  gtk::GioOpener opener;
  bridge::FileGrants grants;
  bridge::TaskPool pool;
  gtk::ScriptBridge script_bridge;
  bridge::Dispatcher dispatcher;
  assets::AssetTable assets = assets::embedded_assets();
  std::unique_ptr<gtk::MainWindow> window;
};

}  // namespace

int run(int argc, char** argv) {
  const std::span<char* const> args(argv, static_cast<std::size_t>(argc));
  const std::string program = args.empty() ? "velmar_desktop" : base_name(args[0]);
  const cli::CommandLine line = cli::parse_command_line(args);
  switch (line.action) {
    case cli::CommandLine::Action::help:
      std::fputs(cli::help_text(program).c_str(), stdout);
      return 0;
    case cli::CommandLine::Action::version:
      std::fputs(cli::version_text().c_str(), stdout);
      return 0;
    case cli::CommandLine::Action::usage_error:
      std::fprintf(stderr, "%s: %s\nСправка: %s --help\n", program.c_str(), line.error.c_str(),
                   program.c_str());
      return cli::kUsageErrorStatus;
    case cli::CommandLine::Action::run:
      break;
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

  // Only the instance that opens the window reads the stored sign-in: two
  // processes refreshing one token pair would sign each other out.
  std::unique_ptr<Host> host;
  gtk::Application application(app_id, /*unique=*/!line.automation);
  const auto status = application.run(
      args.empty() ? nullptr : args[0], [&]() -> std::expected<GtkWindow*, std::string> {
        host = std::make_unique<Host>(app_id);
        auto window = gtk::MainWindow::create(window_config(line.automation), host->assets,
                                              host->script_bridge, host->opener);
        if (!window) {
          return std::unexpected(window.error());
        }
        host->window = std::move(*window);
        host->dialogs.set_parent(host->window->window());
        host->window->show();
        return host->window->window();
      });
  // The window is gone: transfers in flight end now instead of keeping an
  // invisible process alive, and the pool's workers are free to be joined.
  if (host) {
    host->client.abort_transfers();
  }
  if (!status) {
    return fail_start(status.error());
  }
  return *status;
}

}  // namespace velmar_desktop_lib
