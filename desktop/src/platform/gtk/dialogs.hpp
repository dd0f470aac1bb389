/*
 * Declares the GTK side of the program's dialogs, whose answers arrive later through a
 * continuation, not as a return value.
 */
#pragma once

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Native open, save and message dialogs, modal to the main window.
class GtkDialogs final : public Dialogs {
 public:
  void set_parent(GtkWindow* parent) { parent_ = parent; }

  void open(const OpenOptions& options,
            std::move_only_function<void(std::vector<std::string>)> done) override;
  void save(const SaveOptions& options,
            std::move_only_function<void(std::optional<std::string>)> done) override;
  void message(const std::string& text, const std::string& title, MessageKind kind,
               std::move_only_function<void()> done) override;

 private:
  // Not owned. It is read as each dialog is built, so set_parent affects only dialogs opened
  // afterwards.
  GtkWindow* parent_ = nullptr;
};

}  // namespace velmar_desktop_lib::platform::gtk
