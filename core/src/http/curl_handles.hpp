#pragma once

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace velmar_core::http {

struct EasyCleanup {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

struct MimeFree {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using MimeForm = std::unique_ptr<curl_mime, MimeFree>;

struct UrlCleanup {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;

// curl_global_init, once per process.
void ensure_curl_initialized();

// Appends one header line; false when out of memory.
bool append_header(HeaderList& list, const char* line);

// The DNS cache and TLS sessions shared by one client's easy handles. Only
// these two: libcurl documents sharing the connection cache across threads
// as unsafe.
class SharedCaches {
 public:
  SharedCaches();
  ~SharedCaches();
  SharedCaches(const SharedCaches&) = delete;
  SharedCaches& operator=(const SharedCaches&) = delete;

  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

// Idle easy handles of one client. Each handle keeps its own live
// connections, so handing it back after a transfer is what lets the next
// request reuse the connection.
class HandlePool {
 public:
  EasyHandle acquire();
  void release(EasyHandle handle);

 private:
  static constexpr std::size_t kMaxIdle = 32;
  std::mutex mutex_;
  std::vector<EasyHandle> idle_;
};

}  // namespace velmar_core::http
