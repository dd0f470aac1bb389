#include "platform/gtk/glib_loop.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <memory>

namespace velmar_desktop_lib::platform::gtk {
namespace {

// Sockets and timers share the priority of input events: a socket that is
// always ready (a large upload) must not starve the events the user makes.
constexpr int kPriority = G_PRIORITY_DEFAULT;
// Tasks handed in from other threads (a stored sign-in read, a file saved)
// are rare and short; they go first.
constexpr int kTaskPriority = G_PRIORITY_HIGH;

template <class Callback>
void destroy(gpointer data) {
  delete static_cast<Callback*>(data);  // NOLINT: owned by the GLib source
}

gboolean on_fd(gint, GIOCondition condition, gpointer data) {
  // A copy: the callback may remove its own source, and with it `data`.
  const auto ready = *static_cast<velmar_core::loop::EventLoop::Ready*>(data);
  const bool broken = (condition & (G_IO_ERR | G_IO_HUP | G_IO_NVAL)) != 0;
  ready(broken || (condition & G_IO_IN) != 0, broken || (condition & G_IO_OUT) != 0);
  return G_SOURCE_CONTINUE;
}

gboolean on_timer(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

gboolean on_task(gpointer data) {
  (*static_cast<std::move_only_function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

}  // namespace

GlibLoop::WatchId GlibLoop::watch(int fd, bool read, bool write, Ready ready) {
  const auto condition = static_cast<GIOCondition>((read ? G_IO_IN : 0) | (write ? G_IO_OUT : 0) |
                                                   G_IO_ERR | G_IO_HUP);
  return g_unix_fd_add_full(kPriority, fd, condition, on_fd,
                            std::make_unique<Ready>(std::move(ready)).release(), destroy<Ready>);
}

void GlibLoop::unwatch(WatchId id) {
  g_source_remove(static_cast<guint>(id));
}

GlibLoop::TimerId GlibLoop::start_timer(std::chrono::milliseconds after,
                                        std::function<void()> fire) {
  using Fire = std::function<void()>;
  return g_timeout_add_full(kPriority, static_cast<guint>(after.count()), on_timer,
                            std::make_unique<Fire>(std::move(fire)).release(), destroy<Fire>);
}

void GlibLoop::stop_timer(TimerId id) {
  g_source_remove(static_cast<guint>(id));
}

void GlibLoop::post(std::move_only_function<void()> task) {
  using Task = std::move_only_function<void()>;
  // Not g_main_context_invoke: it runs the task on the calling thread
  // whenever the main loop is not running.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, kTaskPriority);
  g_source_set_callback(source, on_task, std::make_unique<Task>(std::move(task)).release(),
                        destroy<Task>);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace velmar_desktop_lib::platform::gtk
