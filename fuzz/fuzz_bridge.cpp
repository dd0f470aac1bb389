// The page's messages as the bridge decodes them: any text must get exactly
// one answer, an error being a sentence, a value being writable as JSON text.
// The CRM server is a closed port and nothing is signed in, so the network
// commands end quickly; dialogs answer "cancelled" and nothing is opened.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "bridge/dispatcher.hpp"
#include "velmar_core/auth.hpp"

namespace {

using namespace velmar_desktop_lib;

class CancelledDialogs final : public platform::Dialogs {
 public:
  void open(const platform::OpenOptions&,
            std::move_only_function<void(std::vector<std::string>)> done) override {
    done({});
  }
  void save(const platform::SaveOptions&,
            std::move_only_function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void message(const std::string&, const std::string&, platform::MessageKind,
               std::move_only_function<void()> done) override {
    done();
  }
};

class NoOpener final : public platform::Opener {
 public:
  std::expected<void, std::string> open_url(const std::string&) override { return {}; }
  std::expected<void, std::string> open_path(const std::string&) override { return {}; }
  std::expected<void, std::string> reveal_item_in_dir(const std::string&) override { return {}; }
};

class NoEvents final : public platform::PageEvents {
 public:
  void emit(const std::string&, const nlohmann::ordered_json&) override {}
};

class NoNotices final : public platform::Notices {
 public:
  void set_enabled(bool) override {}
  void signed_out() override {}
};

class NoClosing final : public platform::WindowClosing {
 public:
  void answer(platform::CloseAnswer) override {}
};

velmar_core::api::ClientOptions on_loop(velmar_core::loop::EventLoop& loop) {
  velmar_core::api::ClientOptions options;
  options.loop = &loop;
  return options;
}

struct Bridge {
  velmar_core::loop::PollLoop loop;  // the window's main loop
  velmar_core::api::ApiClient client{
      "http://127.0.0.1:1",
      velmar_core::auth::TokenStore("velmar-fuzz", velmar_core::auth::memory_store()),
      on_loop(loop)};
  CancelledDialogs dialogs;
  NoOpener opener;
  bridge::FileGrants grants;
  bridge::TaskPool pool{2};
  NoEvents events;
  bridge::ConnectionWatch connection{events};
  bridge::PendingLink links;
  NoNotices notices;
  NoClosing closing;
  bridge::Dispatcher dispatcher{
      "main", {client, dialogs, opener, pool, grants, events, connection, links, notices, closing}};
};

struct Answers {
  std::mutex mutex;
  int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bridge* bridge = new Bridge;  // lives for the whole run, like the program's
  const std::string message(reinterpret_cast<const char*>(data), size);
  Answers answers;
  bridge->dispatcher.dispatch(message, [&answers](bridge::Outcome outcome) {
    if (outcome) {
      static_cast<void>(outcome->dump(-1, ' ', false, bridge::Json::error_handler_t::replace));
    } else if (outcome.error().empty()) {
      __builtin_trap();
    }
    {
      std::lock_guard lock(answers.mutex);
      ++answers.count;
    }
    // Answers from other threads (the sign-in's worker) wake the loop.
    bridge->loop.post([] {});
  });
  // Network commands are answered from the loop, as in the window.
  bridge->loop.run_until([&] {
    std::lock_guard lock(answers.mutex);
    return answers.count > 0;
  });
  std::lock_guard lock(answers.mutex);
  if (answers.count != 1) {
    __builtin_trap();
  }
  return 0;
}
