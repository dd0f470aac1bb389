/*
 * Builds the program's window around a single WebKit view and limits that view to the program's
 * own page. create() works from the inside out, from web context to script bridge, view and
 * window, because the view takes its context and content manager at construction; show() then
 * starts the load. After that the static handlers do the work, each getting the MainWindow as its
 * signal data: they decide navigations, show script dialogs, reload after a crash and serve
 * automation. When the window is destroyed, both widget pointers become null, which the destructor
 * and the close handler rely on.
 */
#include "platform/gtk/main_window.hpp"

#include <charconv>

#include "bridge/permissions.hpp"
#include "platform/gtk/asset_scheme.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

constexpr const char* kPageScheme = "velmar";

GObjectPtr<WebKitWebContext> make_context(const WindowConfig& config,
                                          const assets::AssetTable& assets) {
  // Website data and caches go to the configured directories. The context keeps its own reference
  // to the manager, so this one can end with the function.
  GObjectPtr<WebKitWebsiteDataManager> data(
      webkit_website_data_manager_new("base-data-directory", config.data_dir.c_str(),
                                      "base-cache-directory", config.cache_dir.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Registered before any view exists, so the first load can already use the scheme.
  if (config.serve_assets) {
    register_asset_scheme(context.get(), kPageScheme, assets);
  }
  if (config.automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
  }
  return context;
}

// The caller owns the returned reference.
WebKitSettings* make_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  return settings;
}

void answer_script_dialog(GtkDialog* box, gint response, gpointer data) {
  auto* dialog = static_cast<WebKitScriptDialog*>(data);
  // Only a confirm dialog carries a yes or no. Everything but OK, such as Cancel or closing the
  // box, counts as no.
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  }
  // Closing lets the waiting page go on; the unref then gives back the reference on_script_dialog
  // took. The dialog must not be used after that.
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  gtk_widget_destroy(GTK_WIDGET(box));
}

// The engine handles copy, cut, paste and select all in fields by itself but
// binds no key to undo and redo; the usual shortcuts are added here.
gboolean on_edit_shortcut(GtkAccelGroup*, GObject*, guint key, GdkModifierType modifiers,
                          gpointer view) {
  // Ctrl+Y is redo by its key and Ctrl+Shift+Z by its modifier, which leaves plain Ctrl+Z as undo.
  const bool redo = key == GDK_KEY_y || (modifiers & GDK_SHIFT_MASK) != 0;
  webkit_web_view_execute_editing_command(
      WEBKIT_WEB_VIEW(view), redo ? WEBKIT_EDITING_COMMAND_REDO : WEBKIT_EDITING_COMMAND_UNDO);
  return TRUE;
}

void add_edit_shortcuts(GtkWindow* window, WebKitWebView* view) {
  // The window takes its own reference to the group, so this one may end with the function.
  GObjectPtr<GtkAccelGroup> shortcuts(gtk_accel_group_new());
  const struct {
    guint key;
    GdkModifierType modifiers;
  } keys[] = {
      {GDK_KEY_z, GDK_CONTROL_MASK},
      {GDK_KEY_z, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
      {GDK_KEY_y, GDK_CONTROL_MASK},
  };
  // A new closure is made for each key. It starts with a floating reference that the group takes
  // over, so nothing is released here.
  for (const auto& [key, modifiers] : keys) {
    gtk_accel_group_connect(shortcuts.get(), key, modifiers, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(on_edit_shortcut), view, nullptr));
  }
  gtk_window_add_accel_group(window, shortcuts.get());
}

// Ctrl+Q closes the window the way its close button does, so whatever a
// close goes through (saving the window's state) happens for it too.
gboolean on_quit_shortcut(GtkAccelGroup*, GObject* window, guint, GdkModifierType, gpointer) {
  // Sends a delete-event, which a handler can refuse; gtk_widget_destroy would give it no chance
  // to.
  gtk_window_close(GTK_WINDOW(window));
  return TRUE;
}

void add_quit_shortcut(GtkWindow* window) {
  GObjectPtr<GtkAccelGroup> shortcuts(gtk_accel_group_new());
  gtk_accel_group_connect(shortcuts.get(), GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                          g_cclosure_new(G_CALLBACK(on_quit_shortcut), nullptr, nullptr));
  gtk_window_add_accel_group(window, shortcuts.get());
}

// Reads one dot-separated number, counting from 0. For "2.10.3" and index 1 the search moves just
// past the first dot and from_chars reads 10, stopping at the next dot. A part that is absent or
// does not start with a number gives 0, as with index 2 of "2.10".
int version_part(const std::string& version, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index && start != std::string::npos; ++i) {
    start = version.find('.', start);
    start = start == std::string::npos ? start : start + 1;
  }
  int value = 0;
  if (start != std::string::npos) {
    std::from_chars(version.data() + start, version.data() + version.size(), value);
  }
  return value;
}

}  // namespace

// Returns the window ready but hidden, with nothing loaded yet, or an error text if the view could
// not be made. The object is on the heap from the start because its address is handed to the
// signals as data, and it stays the same when the unique_ptr is moved to the caller.
std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create(
    const WindowConfig& config, const assets::AssetTable& assets, ScriptBridge& bridge,
    Opener& opener) {
  auto self = std::make_unique<MainWindow>(config, opener);
  self->context_ = make_context(config, assets);
  if (config.automation) {
    g_signal_connect(self->context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                     self.get());
  }

  // The bridge is attached before the view is created, so it is in place before any page can load.
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  bridge.attach(content.get());
  GObjectPtr<WebKitSettings> settings(make_settings());
  // The new view has a floating reference, which the window takes over in gtk_container_add below.
  // The automation flag can be set only at construction, so it has to be passed here.
  self->view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", self->context_.get(),
                   "user-content-manager", content.get(), "settings", settings.get(),
                   "is-controlled-by-automation", config.automation ? TRUE : FALSE, nullptr));
  if (self->view_ == nullptr) {
    return std::unexpected("не удалось создать веб-представление");
  }
  bridge.set_view(self->view_);
  g_signal_connect(self->view_, "decide-policy", G_CALLBACK(on_decide_policy), self.get());
  g_signal_connect(self->view_, "script-dialog", G_CALLBACK(on_script_dialog), self.get());
  g_signal_connect(self->view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   self.get());
  // window.close() and automation clients closing the session.
  g_signal_connect(self->view_, "close", G_CALLBACK(on_view_close), self.get());

  self->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(self->window_, config.title.c_str());
  // This is just the starting size. The minimum below is asked of the view, so it applies to the
  // page area, and the window cannot shrink past it.
  gtk_window_set_default_size(self->window_, config.width, config.height);
  gtk_widget_set_size_request(GTK_WIDGET(self->view_), config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(self->window_), GTK_WIDGET(self->view_));
  add_edit_shortcuts(self->window_, self->view_);
  add_quit_shortcut(self->window_);
  // Tells this object when the window goes away by any route, so that its pointers do not dangle.
  g_signal_connect(self->window_, "destroy", G_CALLBACK(on_destroyed), self.get());
  return self;
}

MainWindow::~MainWindow() {
  // Null when the user has already closed the window; the widgets are gone then. Otherwise the
  // handlers are disconnected first, so that destroying the window does not call back into an
  // object that is being torn down.
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  // The context is no part of the widget tree and may still exist after the window, so it is
  // handled apart.
  if (context_) {
    g_signal_handlers_disconnect_by_data(context_.get(), this);
  }
}

void MainWindow::show() {
  // Needs a window that still exists: view_ and window_ are used without a check.
  webkit_web_view_load_uri(view_, config_.start_uri.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  // Gives the page the keyboard without a click first.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void MainWindow::on_view_close(WebKitWebView*, gpointer data) {
  auto& self = *static_cast<MainWindow*>(data);
  if (self.window_ != nullptr) {
    // Destroys the window directly, with no delete-event, so a handler that holds closes is not
    // asked here. on_destroyed runs during this call and clears the pointers.
    gtk_widget_destroy(GTK_WIDGET(self.window_));
  }
}

void MainWindow::on_destroyed(GtkWidget*, gpointer data) {
  auto& self = *static_cast<MainWindow*>(data);
  self.window_ = nullptr;
  self.view_ = nullptr;  // the application ends with its last window
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
  // This has to come first: a response decision is not a navigation decision, so the cast below
  // would be wrong for it. FALSE leaves it to the engine.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return FALSE;
  }
  auto& self = *static_cast<MainWindow*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A std::string must not be built from null, so a missing address becomes an empty one.
  const std::string target = uri != nullptr ? uri : "";
  // Both parts must hold. A page address that asks for a new window fails the first and is ignored
  // below, so no second view is opened.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      bridge::is_page_uri(target, self.config_.page_origin)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Nothing but the page may load here; a link the user followed to an
  // allowed address opens in the desktop's default application instead.
  webkit_policy_decision_ignore(decision);
  if (webkit_navigation_action_is_user_gesture(action) && bridge::is_allowed_external_url(target)) {
    (void)self.opener_.open_url(bridge::url_for_opener(target));
  }
  // TRUE says the decision has been made, so the engine does not apply its default.
  return TRUE;
}

gboolean MainWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto& self = *static_cast<MainWindow*>(data);
  // Prompts and before-unload questions also stay with the engine, as only alert and confirm are
  // drawn here.
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Under automation the engine's own dialogs stay, so WebDriver can answer them.
  if (self.config_.automation ||
      (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) {
    return FALSE;
  }
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* box = gtk_message_dialog_new(
      self.window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), self.config_.title.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);  // Enter answers OK
  // The page waits until the box is answered; the dialog stays alive till then.
  g_signal_connect(box, "response", G_CALLBACK(answer_script_dialog),
                   webkit_script_dialog_ref(dialog));
  gtk_widget_show(box);
  // Returns while the box is still open. The extra reference taken above keeps the script dialog
  // pending until answer_script_dialog closes it, so the main loop is never blocked.
  return TRUE;
}

// A crashed web process (or one ended for using too much memory) leaves the
// view blank: the page is loaded again where it was. The session lives in this process,
// so the page comes back signed in. A page that brings the process down
// again at once is not reloaded in a loop.
void MainWindow::on_web_process_terminated(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason,
                                           gpointer data) {
  auto& self = *static_cast<MainWindow*>(data);
  // With a reload at 100 s, a crash at 104 s is left alone and one at 111 s reloads again, because
  // a skipped crash does not move the stored time. The clock is monotonic, so setting the system
  // time has no effect on the gap.
  constexpr gint64 kMinimumGapUs = 10 * G_USEC_PER_SEC;
  const gint64 now = g_get_monotonic_time();
  // Terminated by API means this program ended the process itself, so it is no crash. A stored
  // time of 0 means there has been no reload yet, and the first crash always gets one.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ||
      (self.last_reload_us_ != 0 && now - self.last_reload_us_ < kMinimumGapUs)) {
    return;
  }
  self.last_reload_us_ = now;
  webkit_web_view_reload(view);
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                       gpointer data) {
  auto& self = *static_cast<MainWindow*>(data);
  // Describes the program to the automation client; version "2.10.3" is passed as 2, 10 and 3. The
  // session keeps what it needs, so the local reference is released straight after.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_version(info, version_part(self.config_.version, 0),
                                      version_part(self.config_.version, 1),
                                      version_part(self.config_.version, 2));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session exists only from this point, so its signal cannot be connected in create(). The
  // same MainWindow pointer is passed on as data.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// The engine accepts only a view built as controlled by automation, which create() ensures
// whenever config.automation is set.
WebKitWebView* MainWindow::on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The session drives the one window there is.
  return static_cast<MainWindow*>(data)->view_;
}

}  // namespace velmar_desktop_lib::platform::gtk
