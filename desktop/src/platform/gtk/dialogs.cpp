/*
 * Shows GTK dialogs without blocking: each call builds a dialog, hands the caller's continuation
 * to the "response" signal as a heap object, and returns at once. The response handler takes that
 * object back into a unique_ptr, reads the result and runs the continuation. For the file choosers
 * the same object also holds the dialog, because GtkFileChooserNative is not a widget that GTK
 * keeps alive by itself. Cancelling runs the continuation too, with an empty result.
 */
#include "platform/gtk/dialogs.hpp"

#include <cctype>
#include <filesystem>

#include "platform/gtk/gobject_ptr.hpp"

namespace velmar_desktop_lib::platform::gtk {
namespace {

// GTK 3 file patterns are case-sensitive: "*.[jJ][pP][gG]" matches both cases.
std::string pattern_ignoring_case(const std::string& extension) {
  // Kept as a bare "*" so that names without a dot match as well; "*.*" would leave them out.
  if (extension == "*") {
    return "*";
  }
  std::string pattern = "*.";
  for (const char c : extension) {
    // The <cctype> functions are undefined for negative values, which a plain char holds for
    // non-ASCII bytes where it is signed.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(byte));
      pattern += static_cast<char>(std::toupper(byte));
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      // In brackets a glob character stands for itself: "a*" becomes "*.[aA][*]".
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  // For example, "mp3" gives "*.[mM][pP]3" and "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating, taken by the chooser
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, pattern_ignoring_case(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    // The path is null for a file with no local path. Such a file is skipped, so the result can be
    // shorter than the selection.
    GCharPtr path(g_file_get_path(G_FILE(item->data)));
    if (path) {
      paths.emplace_back(path.get());
    }
  }
  // The caller owns both the list and a reference to each file in it, so both are released.
  g_slist_free_full(files, g_object_unref);
  return paths;
}

// Keeps a native dialog and its continuation alive until it answers.
template <class Done>
struct PendingChooser {
  GObjectPtr<GtkFileChooserNative> dialog;
  Done done;
};

template <class Done>
void show_chooser(GObjectPtr<GtkFileChooserNative> dialog, Done done,
                  void (*answer)(GtkNativeDialog*, gint, gpointer)) {
  // Taken before the move below, which leaves `dialog` empty.
  GtkFileChooserNative* raw = dialog.get();
  auto pending = std::make_unique<PendingChooser<Done>>(std::move(dialog), std::move(done));
  // From here on the pending object belongs to the response handler, which must delete it exactly
  // once.
  g_signal_connect(raw, "response", G_CALLBACK(answer), pending.release());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(raw), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(raw));
}

using OpenDone = std::move_only_function<void(std::vector<std::string>)>;
using SaveDone = std::move_only_function<void(std::optional<std::string>)>;

void on_open_answer(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Owning the object again means the dialog and the continuation are freed on return, after done
  // has run.
  std::unique_ptr<PendingChooser<OpenDone>> pending(static_cast<PendingChooser<OpenDone>*>(data));
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  }
  pending->done(std::move(paths));
}

void on_save_answer(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingChooser<SaveDone>> pending(static_cast<PendingChooser<SaveDone>*>(data));
  // Stays empty on cancel and also when the chosen file has no local name.
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (chosen) {
      path = chosen.get();
    }
  }
  pending->done(std::move(path));
}

void on_message_answer(GtkDialog* dialog, gint, gpointer data) {
  // Any response counts as an answer, closing the box included. The box is destroyed before the
  // continuation runs, so it is off the screen if that opens another dialog.
  std::unique_ptr<std::move_only_function<void()>> done(
      static_cast<std::move_only_function<void()>*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)();
}

}  // namespace

void GtkDialogs::open(const OpenOptions& options, OpenDone done) {
  GObjectPtr<GtkFileChooserNative> dialog(gtk_file_chooser_native_new(
      "Открыть файл", parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "Открыть", "Отмена"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  // Limits the choice to local files, as the answer is given back as file system paths.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, options.filters);
  show_chooser(std::move(dialog), std::move(done), on_open_answer);
}

void GtkDialogs::save(const SaveOptions& options, SaveDone done) {
  GObjectPtr<GtkFileChooserNative> dialog(gtk_file_chooser_native_new(
      "Сохранить файл", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "Сохранить", "Отмена"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  // GTK asks about an existing file itself, before the accept response arrives.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  const std::filesystem::path suggested(options.default_path);
  // "/home/u/a.csv" sets the folder "/home/u" and the name "a.csv". A bare "a.csv" sets only the
  // name, and an empty path sets neither.
  if (suggested.is_absolute() && suggested.has_parent_path()) {
    gtk_file_chooser_set_current_folder(chooser, suggested.parent_path().c_str());
  }
  if (suggested.has_filename()) {
    gtk_file_chooser_set_current_name(chooser, suggested.filename().c_str());
  }
  add_filters(chooser, options.filters);
  show_chooser(std::move(dialog), std::move(done), on_save_answer);
}

void GtkDialogs::message(const std::string& text, const std::string& title, MessageKind kind,
                         std::move_only_function<void()> done) {
  const GtkMessageType type = kind == MessageKind::error     ? GTK_MESSAGE_ERROR
                              : kind == MessageKind::warning ? GTK_MESSAGE_WARNING
                                                             : GTK_MESSAGE_INFO;
  // The text goes in through "%s" because the parameter is a printf format: a "%" in the message
  // would otherwise be read as a directive.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  auto pending = std::make_unique<std::move_only_function<void()>>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_answer), pending.release());
  gtk_widget_show(dialog);
}

}  // namespace velmar_desktop_lib::platform::gtk
