#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "velmar_core/auth.hpp"
#include "velmar_core/error.hpp"
#include "velmar_core/event_loop.hpp"
#include "velmar_core/offline.hpp"

namespace velmar_core::api {

using Json = nlohmann::ordered_json;
using error::ApiError;
using error::Result;

struct ClientOptions {
  // Extra CA certificates (PEM file) to trust instead of the OS store. Tests
  // use it for their own CA; verification is never switched off.
  std::string ca_file;
  // Connecting may take this long.
  std::chrono::seconds connect_timeout{10};
  // A transfer that moves no data for this long fails; there is no cap on
  // the whole transfer, so large files are never cut off.
  std::chrono::seconds stall_timeout{30};
  // The loop the start_* calls run on; without one they fail at once.
  loop::EventLoop* loop = nullptr;
  // Where the last good GET answers are kept for reading offline; empty
  // keeps none.
  std::filesystem::path offline_folder;
  offline::Limits offline_limits;
};

// Bytes of an upload or download done and expected (0: not known), at most
// 10 times a second and once more with the last count before the answer.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
// A call started on the loop, for cancel().
using CallId = std::uint64_t;

// A GET's answer; `stored_at_ms` is set when the server could not be reached
// and the answer is the one kept from that time.
struct Reading {
  Json body;
  std::optional<std::int64_t> stored_at_ms;
};

// The refusal of a change while the server cannot be reached.
inline constexpr const char* kOfflineWrite = "Нет связи с сервером: изменения не сохранены";

// The one CRM client of the program. Safe to use from several threads at once.
class ApiClient {
 public:
  // Never fails, never waits: the stored sign-in is read in the background
  // (the store may first ask the user to unlock it); an unreadable one
  // leaves the client signed out. Requests wait for that read.
  ApiClient(std::string base_url, auth::TokenStore store, ClientOptions options = {});
  // Gives the last sign-in change at most a second to reach the store.
  ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  // Any server request; body nullopt sends no body. A 401 refreshes once and repeats once.
  Result<Json> request(std::string_view method, std::string_view path,
                       const std::optional<Json>& body);

  // A GET that keeps its answer for reading offline, and serves the kept
  // answer when the server cannot be reached. A refusal is never replaced.
  Result<Reading> read(std::string_view path);

  Result<void> login(std::string_view email, std::string_view password);
  // Only a refusal of the refresh token itself (400, 401, 403) signs out;
  // any other failure keeps the pair and fails with its sentence.
  Result<void> refresh();
  void logout();
  // Whether a pair is held; false until the stored one has been read.
  bool is_authenticated() const;
  // Whether the stored sign-in has been read (or given up for a newer one).
  bool is_loaded() const;
  // Runs `callback` once it has been: at once on this thread when it has
  // been, else on the thread that read it.
  void when_loaded(std::move_only_function<void()> callback);
  // Waits at most `limit` for the stored sign-in to have been read and every
  // change so far to have been stored (or refused by the store).
  bool flush_store(std::chrono::milliseconds limit) const;
  void set_tokens(std::optional<auth::Tokens> tokens);
  std::optional<std::string> access_token() const;
  std::optional<std::string> refresh_token() const;

  Result<Json> upload(std::string_view path, const std::filesystem::path& file_path,
                      std::string_view field);
  Result<void> download(std::string_view path, const std::filesystem::path& save_path);

  // The same calls without blocking, for the thread of ClientOptions::loop
  // only. The answer comes on that loop, never inside the call.
  CallId start_request(std::string_view method, std::string_view path,
                       const std::optional<Json>& body,
                       std::move_only_function<void(Result<Json>)> done);
  CallId start_read(std::string_view path, std::move_only_function<void(Result<Reading>)> done);
  CallId start_upload(std::string_view path, const std::filesystem::path& file_path,
                      std::string_view field, std::move_only_function<void(Result<Json>)> done,
                      Progress progress = {});
  CallId start_download(std::string_view path, const std::filesystem::path& save_path,
                        std::move_only_function<void(Result<void>)> done, Progress progress = {});
  // Stops a started call that is still running: its connection is closed
  // and it gets no answer. A refresh it waits on goes on for the others.
  void cancel(CallId id);

  // For closing the program: every request, upload and download in flight
  // ends within a moment with a Network error, and later ones fail at once.
  // An aborted download leaves the file at its path as it was.
  void abort_transfers();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Content type of an uploaded file, from its name's extension.
std::string mime_from_name(std::string_view name);

}  // namespace velmar_core::api
