/*
 * Takes a call from the page as JSON text, checks that it is well formed and permitted, and passes
 * it to the handler listed in kCommands. A handler decodes its arguments first and refuses before
 * acting if one is wrong; then it answers at once or moves the reply into a callback that answers
 * later. Handlers share the Context: in_flight links the page's names to running calls, and grants
 * carries the user's file choices from the dialogs to transfers and from finished downloads to the
 * opener. The objects in the Context must outlive pending callbacks, which refer to them.
 */
#include "bridge/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "bridge/arguments.hpp"
#include "bridge/permissions.hpp"
#include "velmar_core/json.hpp"

namespace velmar_desktop_lib::bridge {
namespace {

using Handler = void (*)(Context&, const Arguments&, Reply);

struct Command {
  std::string_view name;
  Handler handler;
};

Outcome refused(std::string text) {
  return std::unexpected(std::move(text));
}

// Decoding helpers: each returns the refusal text when an argument is wrong.
template <class... Values>
std::string first_error(const std::expected<Values, std::string>&... values) {
  // The fold goes left to right and keeps the first error, so a login lacking both arguments is
  // refused for "email" alone. An empty result tells the caller that the values may be
  // dereferenced.
  std::string error;
  ((error.empty() && !values ? void(error = values.error()) : void()), ...);
  return error;
}

// An absent or null list gives no filters, while a single malformed item refuses the whole list,
// so a dialog is not shown with half of what the page asked for.
std::expected<std::vector<platform::FileFilter>, std::string> decode_filters(
    const Arguments& options) {
  auto list = options.list("filters");
  if (!list) {
    return std::unexpected(list.error());
  }
  const std::string wrong =
      options.wrong_type("filters", "списком объектов с полями name и extensions");
  std::vector<platform::FileFilter> filters;
  for (const Json& item : *list) {
    // The contains tests must come before the lookups: on a const JSON object, operator[] requires
    // the key to exist.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
        !item.contains("extensions") || !item["extensions"].is_array()) {
      return std::unexpected(wrong);
    }
    platform::FileFilter filter{item["name"].get<std::string>(), {}};
    for (const Json& extension : item["extensions"]) {
      if (!extension.is_string()) {
        return std::unexpected(wrong);
      }
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

void login(Context& s, const Arguments& args, Reply reply) {
  auto email = args.text("email");
  auto password = args.text("password");
  if (auto error = first_error(email, password); !error.empty()) {
    return reply(refused(error));
  }
  // The strings are moved into the task because the arguments are gone once dispatch returns. The
  // client call and the reply both happen inside the task, so the thread that dispatches does not
  // wait for the server.
  s.pool.post(
      [&client = s.client, email = std::move(*email), password = std::move(*password),
       reply = std::move(reply)]() mutable { reply(commands::login(client, email, password)); });
}

void logout(Context& s, const Arguments&, Reply reply) {
  s.notices.signed_out();
  reply(commands::logout(s.client));
}

// At once when the stored sign-in has been read; before that the answer
// waits for the read (the keyring may be asking the user to unlock it),
// without holding the main thread.
void auth_status(Context& s, const Arguments&, Reply reply) {
  s.client.when_loaded([&client = s.client, reply = std::move(reply)]() mutable {
    reply(commands::auth_status(client));
  });
}

// The link the program was opened with, once; null when there is none.
void take_link(Context& s, const Arguments&, Reply reply) {
  auto link = s.links.take();
  reply(link ? Json(std::move(*link)) : Json(nullptr));
}

void set_notifications(Context& s, const Arguments& args, Reply reply) {
  // flag would turn an absent or null "on" into its fallback, and an incomplete call would then
  // switch notifications off without an error. This check makes the argument required.
  if (!args.any("on")) {
    return reply(refused(args.missing("on")));
  }
  auto on = args.flag("on", false);
  if (!on) {
    return reply(refused(on.error()));
  }
  s.notices.set_enabled(*on);
  reply(Json(nullptr));
}

// A GET without a body: the page's reads, which may be served offline.
bool is_read(std::string_view method, const std::optional<Json>& body) {
  // Letter case in the method does not matter, so "get" counts too. A GET with a body such as
  // {"a":1} is not a read and goes out as an ordinary request.
  return (!body || body->is_null()) && method.size() == 3 &&
         std::ranges::equal(method, std::string_view("GET"), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

// The page's name for a call it may cancel or follow; absent when it gave none.
std::expected<std::optional<std::string>, std::string> request_id(const Arguments& args) {
  return args.optional_text("requestId");
}

// Remembers `call` under the page's name until it is answered, and gives
// the page the progress of it when it named it.
void follow(Context& s, const std::optional<std::string>& id, velmar_core::api::CallId call) {
  // The map holds one call per name, so the page needs a different name for each call in flight.
  // The call has already been started when its number is stored here, which relies on the answer
  // arriving after the start function has returned.
  if (id) {
    s.in_flight[*id] = call;
  }
}

// The answer of a followed call: it is no longer in flight.
Reply unfollow_then(Context& s, std::optional<std::string> id, Reply reply) {
  if (!id) {
    return reply;
  }
  // The name is released before the page gets its answer, so it can be reused at once. Since the
  // erase sits in the reply itself, success and failure both clean up, and erasing a name that is
  // already gone does nothing.
  return [&in_flight = s.in_flight, id = std::move(*id),
          reply = std::move(reply)](Outcome outcome) mutable {
    in_flight.erase(id);
    reply(std::move(outcome));
  };
}

velmar_core::api::Progress progress_events(Context& s, const std::optional<std::string>& id) {
  if (!id) {
    return {};
  }
  // The name is copied because progress arrives after the arguments are gone. The page tells its
  // transfers apart by it, as in {"requestId": "u1", "done": 512, "total": 2048}. A call without a
  // name gets an empty callback and no events.
  return [&events = s.events, id = *id](std::int64_t done, std::int64_t total) {
    events.emit("progress", Json{{"requestId", id}, {"done", done}, {"total", total}});
  };
}

void api_request(Context& s, const Arguments& args, Reply reply) {
  auto method = args.text("method");
  auto path = args.text("path");
  auto id = request_id(args);
  if (auto error = first_error(method, path, id); !error.empty()) {
    return reply(refused(error));
  }
  // The wrapping has to come before the reply is moved into a callback below. Dereferencing id is
  // allowed here because first_error found no error in it.
  reply = unfollow_then(s, *id, std::move(reply));
  auto body = args.any("body");
  // Reads take a separate path because their answer may be a stored one. With the server out of
  // reach, a "get" that has a stored answer leads to connection {online: false}, then "offline"
  // with the path and the time of storing, then the stored body as a successful reply. If nothing
  // usable was stored, the page gets the error message.
  if (is_read(*method, body)) {
    follow(
        s, *id,
        s.client.start_read(
            *path, [&connection = s.connection, &events = s.events, path = *path,
                    reply = std::move(reply)](
                       velmar_core::api::Result<velmar_core::api::Reading> outcome) mutable {
              if (outcome && outcome->stored_at_ms) {
                // A kept answer means the server is still out of reach.
                const velmar_core::error::ApiError away(
                    velmar_core::error::Network{.description = "", .unreachable = true});
                connection.observe(&away);
              } else {
                connection.observe(outcome ? nullptr : &outcome.error());
              }
              if (!outcome) {
                return reply(std::unexpected(outcome.error().message()));
              }
              if (outcome->stored_at_ms) {
                // Before the answer, so the page knows it is a kept one by the
                // time it reads it.
                events.emit("offline", Json{{"path", path}, {"storedAt", *outcome->stored_at_ms}});
              }
              reply(std::move(outcome->body));
            }));
    return;
  }
  // Writes, and GETs with a body, have no stored answer to fall back on: the outcome itself tells
  // the connection watch how the server fared, and a failure reaches the page as its message.
  follow(s, *id,
         s.client.start_request(*method, *path, body,
                                [&connection = s.connection, reply = std::move(reply)](
                                    velmar_core::api::Result<Json> outcome) mutable {
                                  connection.observe(outcome ? nullptr : &outcome.error());
                                  reply(commands::to_outcome(std::move(outcome)));
                                }));
}

void api_upload(Context& s, const Arguments& args, Reply reply) {
  auto path = args.text("path");
  auto file_path = args.text("filePath");
  auto field = args.text("field");
  auto id = request_id(args);
  if (auto error = first_error(path, file_path, field, id); !error.empty()) {
    return reply(refused(error));
  }
  // Permission comes from dialog_open, which records each path the user picks. Without this check
  // the page could have any readable file sent to the server by naming its path.
  if (!s.grants.may_upload(*file_path)) {
    return reply(
        refused("api_upload: файл «" + *file_path + "» не был выбран в окне открытия файла"));
  }
  auto progress = progress_events(s, *id);
  reply = unfollow_then(s, *id, std::move(reply));
  follow(s, *id,
         s.client.start_upload(
             *path, *file_path, *field,
             [&connection = s.connection,
              reply = std::move(reply)](velmar_core::api::Result<Json> outcome) mutable {
               connection.observe(outcome ? nullptr : &outcome.error());
               reply(commands::to_outcome(std::move(outcome)));
             },
             std::move(progress)));
}

void api_download(Context& s, const Arguments& args, Reply reply) {
  auto path = args.text("path");
  auto save_path = args.text("savePath");
  auto id = request_id(args);
  if (auto error = first_error(path, save_path, id); !error.empty()) {
    return reply(refused(error));
  }
  // The target must have been granted by dialog_save, or the page could write over files the user
  // did not choose.
  if (!s.grants.may_save(*save_path)) {
    return reply(
        refused("api_download: путь «" + *save_path + "» не был выбран в окне сохранения файла"));
  }
  auto progress = progress_events(s, *id);
  reply = unfollow_then(s, *id, std::move(reply));
  follow(s, *id,
         s.client.start_download(
             *path, *save_path,
             [&grants = s.grants, &connection = s.connection, save_path = *save_path,
              reply = std::move(reply)](velmar_core::api::Result<void> outcome) mutable {
               connection.observe(outcome ? nullptr : &outcome.error());
               // A finished download is what lets open_path and reveal_item_in_dir accept this
               // file later. After a failed one the path stays closed to both, even though saving
               // to it was granted.
               if (outcome) {
                 grants.allow_open(save_path);
               }
               reply(commands::to_outcome(outcome));
             },
             std::move(progress)));
}

// The page no longer waits for a call it named: the transfer stops (the
// server sees the connection closed) and the call gets no answer. Null
// whether or not the call was still running.
void cancel_request(Context& s, const Arguments& args, Reply reply) {
  // Read with text because the name is required here, while the calls that start a request may
  // leave it out.
  auto id = args.text("requestId");
  if (!id) {
    return reply(refused(id.error()));
  }
  if (const auto found = s.in_flight.find(*id); found != s.in_flight.end()) {
    // The number is copied out first, since erasing the entry invalidates the iterator. The entry
    // has to go here because a cancelled call gets no answer, and so its wrapped reply will not
    // remove it.
    const velmar_core::api::CallId call = found->second;
    s.in_flight.erase(found);
    s.client.cancel(call);
  }
  reply(Json(nullptr));
}

void dialog_open(Context& s, const Arguments& args, Reply reply) {
  // The "options" object itself is required, but it may be empty: {} asks for a single file
  // without filters.
  auto options = args.object("options");
  if (!options) {
    return reply(refused(options.error()));
  }
  auto multiple = options->flag("multiple", false);
  auto filters = decode_filters(*options);
  if (auto error = first_error(multiple, filters); !error.empty()) {
    return reply(refused(error));
  }
  const bool several = *multiple;
  s.dialogs.open({several, std::move(*filters)},
                 [&grants = s.grants, several,
                  reply = std::move(reply)](std::vector<std::string> paths) mutable {
                   // Paths are granted before the page learns of them, so an api_upload sent right
                   // after the answer finds its file allowed.
                   for (const std::string& path : paths) {
                     grants.allow_upload(path);
                   }
                   if (paths.empty()) {
                     return reply(Json(nullptr));
                   }
                   // The shape follows the request, not the number of files: one file picked with
                   // "multiple" on gives ["/a.pdf"], and with it off gives "/a.pdf". No choice
                   // gives null in both cases.
                   reply(several ? Json(paths) : Json(paths.front()));
                 });
}

void dialog_save(Context& s, const Arguments& args, Reply reply) {
  auto options = args.object("options");
  if (!options) {
    return reply(refused(options.error()));
  }
  auto default_path = options->optional_text("defaultPath");
  auto filters = decode_filters(*options);
  if (auto error = first_error(default_path, filters); !error.empty()) {
    return reply(refused(error));
  }
  s.dialogs.save(
      {default_path->value_or(""), std::move(*filters)},
      [&grants = s.grants, reply = std::move(reply)](std::optional<std::string> path) mutable {
        if (!path) {
          return reply(Json(nullptr));
        }
        // Granted before the answer, so that the page can start api_download with this path at
        // once. Saving permission alone does not let the page open the file.
        grants.allow_save(*path);
        reply(Json(*path));
      });
}

void dialog_message(Context& s, const Arguments& args, Reply reply) {
  auto text = args.text("message");
  auto title = args.optional_text("title");
  auto kind = args.optional_text("kind");
  if (auto error = first_error(text, title, kind); !error.empty()) {
    return reply(refused(error));
  }
  platform::MessageKind message_kind = platform::MessageKind::info;
  // An absent or null kind means info, but an unknown one is refused instead of being shown as
  // info. The comparison is exact, so "Warning" is refused.
  const std::string kind_name = kind->value_or("info");
  if (kind_name == "warning") {
    message_kind = platform::MessageKind::warning;
  } else if (kind_name == "error") {
    message_kind = platform::MessageKind::error;
  } else if (kind_name != "info") {
    return reply(refused(args.wrong_type("kind", "одним из info, warning, error")));
  }
  s.dialogs.message(*text, title->value_or("Velmar"), message_kind,
                    [reply = std::move(reply)]() mutable { reply(Json(nullptr)); });
}

// The page never picks the application; refusing it keeps the page from
// choosing a program to run.
std::string refuse_with(const Arguments& args) {
  // Null passes like an absent argument; any other value is refused, even an empty string or
  // false. As with first_error, an empty result means there is nothing to refuse.
  if (args.any("with")) {
    return args.wrong_type("with", "пустым: выбор программы не поддерживается");
  }
  return {};
}

Outcome from_platform(const std::expected<void, std::string>& result) {
  if (!result) {
    return refused(result.error());
  }
  return Json(nullptr);
}

void open_url(Context& s, const Arguments& args, Reply reply) {
  auto url = args.text("url");
  if (!url) {
    return reply(refused(url.error()));
  }
  if (auto error = refuse_with(args); !error.empty()) {
    return reply(refused(error));
  }
  // The check runs on the page's own text, which the refusal also quotes; what goes to the opener
  // is the form made by url_for_opener.
  if (!is_allowed_external_url(*url)) {
    return reply(refused("plugin:opener|open_url: адрес «" + *url +
                         "» не разрешён: открываются только mailto:, tel:, http: и https:"));
  }
  reply(from_platform(s.opener.open_url(url_for_opener(*url))));
}

void open_path(Context& s, const Arguments& args, Reply reply) {
  auto path = args.text("path");
  if (!path) {
    return reply(refused(path.error()));
  }
  if (auto error = refuse_with(args); !error.empty()) {
    return reply(refused(error));
  }
  // Among these handlers, only api_download grants opening, so a file picked for upload cannot be
  // opened this way unless it was also downloaded.
  if (!s.grants.may_open(*path)) {
    return reply(
        refused("plugin:opener|open_path: открыть можно только файл, "
                "сохранённый программой в этом сеансе"));
  }
  reply(from_platform(s.opener.open_path(*path)));
}

void reveal_item_in_dir(Context& s, const Arguments& args, Reply reply) {
  auto path = args.text("path");
  if (!path) {
    return reply(refused(path.error()));
  }
  // The emptiness test comes first because front() must not be called on an empty string.
  if (path->empty() || path->front() != '/') {
    return reply(refused(args.wrong_type("path", "абсолютным путём")));
  }
  // Checked before the file is looked at, so the answer tells nothing of
  // files the page was not given.
  if (!s.grants.may_open(*path)) {
    return reply(
        refused("plugin:opener|reveal_item_in_dir: показать можно только файл, "
                "сохранённый программой в этом сеансе"));
  }
  reply(from_platform(s.opener.reveal_item_in_dir(*path)));
}

// The page's answer to the host's "close-requested" event.
void close_window(Context& s, const Arguments& args, Reply reply) {
  auto answer = args.text("answer");
  if (!answer) {
    return reply(refused(answer.error()));
  }
  static constexpr std::array<std::pair<std::string_view, platform::CloseAnswer>, 3> kAnswers{{
      {"wait", platform::CloseAnswer::wait},
      {"close", platform::CloseAnswer::close},
      {"stay", platform::CloseAnswer::stay},
  }};
  // Searches by the first member of each pair, so "close" finds the second row and passes on
  // CloseAnswer::close. An unknown word is refused before the closing state is touched.
  const auto known = std::ranges::find(kAnswers, *answer, &decltype(kAnswers)::value_type::first);
  if (known == kAnswers.end()) {
    return reply(refused(args.wrong_type("answer", "одним из wait, close, stay")));
  }
  s.closing.answer(known->second);
  reply(Json(nullptr));
}

// The names must match the page's "cmd" exactly. A new command needs a row here, a larger array
// size and a name that check_permission accepts. The size has to equal the number of rows: too
// small does not compile, while too large leaves rows with a null handler.
constexpr std::array<Command, 16> kCommands{{
    {"login", login},
    {"logout", logout},
    {"auth_status", auth_status},
    {"take_link", take_link},
    {"set_notifications", set_notifications},
    {"api_request", api_request},
    {"api_upload", api_upload},
    {"api_download", api_download},
    {"cancel_request", cancel_request},
    {"plugin:dialog|open", dialog_open},
    {"plugin:dialog|save", dialog_save},
    {"plugin:dialog|message", dialog_message},
    {"plugin:opener|open_url", open_url},
    {"plugin:opener|open_path", open_path},
    {"plugin:opener|reveal_item_in_dir", reveal_item_in_dir},
    {"close_window", close_window},
}};

}  // namespace

// Every refusal here goes through the same reply as a normal answer, so a malformed call still
// gets an error text back. The reply is moved on only in the last step, once no check can need it.
void Dispatcher::dispatch(std::string_view message, Reply reply) {
  const auto parsed = velmar_core::json::parse(message);
  if (!parsed && parsed.error() == velmar_core::json::ParseFailure::too_deep) {
    return reply(refused("неверный вызов: " + velmar_core::json::too_deep().message()));
  }
  if (!parsed || !parsed->is_object()) {
    return reply(refused("неверный вызов: ожидается JSON-объект {cmd, args}"));
  }
  const Json& call = *parsed;
  const auto cmd = call.find("cmd");
  if (cmd == call.end() || !cmd->is_string()) {
    return reply(refused("неверный вызов: нет имени команды «cmd»"));
  }
  const std::string name = cmd->get<std::string>();
  // Permission is checked before the table is searched, so an unknown name that is not permitted
  // gets the permission error. The "unknown command" text is left for names that are permitted but
  // have no row.
  if (auto allowed = check_permission(window_label_, name); !allowed) {
    return reply(refused(allowed.error()));
  }
  const auto command = std::ranges::find(kCommands, name, &Command::name);
  if (command == kCommands.end()) {
    return reply(refused("неизвестная команда «" + name + "»"));
  }
  // Static because Arguments keeps a reference to its JSON; the shared empty object serves calls
  // whose "args" is absent or null. Other values that are not objects, such as [], are refused
  // below.
  static const Json kNoArguments = Json::object();
  const auto args = call.find("args");
  const Json& arguments = args == call.end() || args->is_null() ? kNoArguments : *args;
  if (!arguments.is_object()) {
    return reply(refused(name + ": аргументы должны быть объектом"));
  }
  // The arguments refer into the parsed message, which is destroyed when dispatch returns. A
  // handler that answers later must therefore copy or move what it needs into its callback, as the
  // ones above do.
  command->handler(context_, Arguments(name, arguments), std::move(reply));
}

}  // namespace velmar_desktop_lib::bridge
