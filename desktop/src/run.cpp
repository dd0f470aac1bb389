#include "velmar_desktop/run.hpp"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "app_config.hpp"
#include "assets/asset_table.hpp"
#include "bridge/dispatcher.hpp"
#include "cli/command_line.hpp"
#include "platform/gtk/application.hpp"
#include "platform/gtk/close_guard.hpp"
#include "platform/gtk/desktop_watch.hpp"
#include "platform/gtk/dialogs.hpp"
#include "platform/gtk/file_drop.hpp"
#include "platform/gtk/glib_loop.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/notifier.hpp"
#include "platform/gtk/opener.hpp"
#include "platform/gtk/script_bridge.hpp"
#include "platform/gtk/window_memory.hpp"
#include "velmar_core/api.hpp"
#include "velmar_core/auth.hpp"

namespace velmar_desktop_lib {
namespace {

namespace gtk = platform::gtk;

int fail_start(const std::string& reason) {
  std::fprintf(stderr, "ошибка запуска приложения Velmar: %s\n", reason.c_str());
  return 1;
}

// Only the sign-in runs on the pool (requests run on the main loop); it
// waits on the server, so the pool is wider than the number of cores.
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

constexpr std::string_view kLinkPrefix = "velmar-crm://";

// The pace of the checks for the user's news. Automation may ask for a
// faster one, so a test need not wait minutes.
std::chrono::seconds check_interval(bool automation) {
  constexpr std::chrono::seconds kInterval{120};
  const char* asked = automation ? g_getenv("VELMAR_CHECK_INTERVAL_SECONDS") : nullptr;
  const long seconds = asked != nullptr ? std::strtol(asked, nullptr, 10) : 0;
  return seconds > 0 && seconds <= kInterval.count() ? std::chrono::seconds(seconds) : kInterval;
}

std::string notices_file() {
  return std::string(g_get_user_data_dir()) + "/" + std::string(config::kAppId) + "/notices.json";
}

std::string window_state_file() {
  return std::string(g_get_user_state_dir()) + "/" + std::string(config::kAppId) + "/window.json";
}

// The last good answers for reading offline: cache, since losing them costs
// only the offline view; one folder per program, beside the webview's.
std::string offline_folder(const std::string& app_id) {
  return std::string(g_get_user_cache_dir()) + "/" + app_id + "/offline";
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

velmar_core::api::ClientOptions client_options(gtk::GlibLoop& loop, const std::string& app_id) {
  velmar_core::api::ClientOptions options;
  options.loop = &loop;
  options.offline_folder = offline_folder(app_id);
  return options;
}

// Everything the window works with, built once the program knows it is the
// instance that opens the window. Members are destroyed in reverse order: the
// window first, the client last.
struct Host {
  Host(const std::string& app_id, GApplication* app, std::chrono::seconds check_interval)
      : client(std::string(config::kBaseUrl),
               velmar_core::auth::TokenStore(app_id, velmar_core::auth::secret_service_store()),
               client_options(loop, app_id)),
        pool(pool_size()),
        script_bridge(std::string(config::kPageOrigin)),
        notifier(app, client, pool, notices_file(), check_interval,
                 [this](const std::string& route) { open_link(std::string(kLinkPrefix) + route); }),
        close_guard(std::string(config::kPageOrigin), script_bridge),
        file_drop(std::string(config::kPageOrigin), grants, script_bridge),
        dispatcher(std::string(config::kWindowLabel),
                   {client, dialogs, opener, pool, grants, script_bridge, connection, links,
                    notifier, close_guard}) {
    script_bridge.set_dispatcher(&dispatcher);
  }

  gtk::GlibLoop loop;  // the client's transfers run on the main loop
  velmar_core::api::ApiClient client;
  gtk::GtkDialogs dialogs;
  gtk::GioOpener opener;
  bridge::FileGrants grants;
  // Before the pool: its workers report to it until they are joined.
  bridge::ConnectionWatch connection{script_bridge};
  bridge::PendingLink links;
  bridge::TaskPool pool;
  gtk::ScriptBridge script_bridge;
  gtk::Notifier notifier;
  gtk::CloseGuard close_guard;
  gtk::FileDrop file_drop;
  bridge::Dispatcher dispatcher;
  assets::AssetTable assets = assets::embedded_assets();
  std::unique_ptr<gtk::MainWindow> window;
  std::unique_ptr<gtk::NetworkWatch> network;
  std::unique_ptr<gtk::ContrastWatch> contrast;
  std::unique_ptr<gtk::WindowMemory> window_memory;  // goes before the window

  // The newest link wins; the page takes it when it is ready, and is told
  // now in case it already is.
  void open_link(std::string link) {
    links.set(std::move(link));
    script_bridge.emit("link", nlohmann::ordered_json::object());
    if (window) {
      gtk_window_present(window->window());
    }
  }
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
      args.empty() ? nullptr : args[0], line.links,
      [&]() -> std::expected<GtkWindow*, std::string> {
        host =
            std::make_unique<Host>(app_id, application.handle(), check_interval(line.automation));
        auto window = gtk::MainWindow::create(window_config(line.automation), host->assets,
                                              host->script_bridge, host->opener);
        if (!window) {
          return std::unexpected(window.error());
        }
        host->window = std::move(*window);
        const gtk::WindowConfig shape = window_config(line.automation);
        host->window_memory = std::make_unique<gtk::WindowMemory>(
            host->window->window(), host->window->view(), window_state_file(),
            state::Size{shape.width, shape.height}, state::Size{shape.min_width, shape.min_height});
        host->dialogs.set_parent(host->window->window());
        host->network = std::make_unique<gtk::NetworkWatch>(host->script_bridge);
        host->contrast =
            std::make_unique<gtk::ContrastWatch>(host->script_bridge.view(), host->script_bridge);
        host->close_guard.attach(host->window->window(), host->script_bridge.view());
        host->file_drop.attach(host->script_bridge.view());
        host->window->show();
        return host->window->window();
      },
      [&](std::vector<std::string> links) {
        if (!links.empty()) {
          host->open_link(std::move(links.back()));
        }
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
