/*
 * Supplies libcurl handles and the caches they share to one client. Transfers take an easy handle
 * from the pool and hand it back afterwards, while name lookups and TLS sessions are kept in a
 * share object that several threads may use at once. For that reason both the pool and the share
 * guard their state with mutexes.
 */
#include "http/curl_handles.hpp"

namespace velmar_core::http {

void ensure_curl_initialized() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool append_header(HeaderList& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) {
    return false;
  }
  // curl_slist_append returns the head of the list, the same pointer for a list that had entries.
  // Without the release, reset would free the nodes just extended.
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

SharedCaches::SharedCaches() : share_(curl_share_init()) {
  if (share_ == nullptr) {
    return;  // Handles then simply keep their own caches.
  }
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedCaches::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedCaches::unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

SharedCaches::~SharedCaches() {
  if (share_ != nullptr) {
    curl_share_cleanup(share_);
  }
}

void SharedCaches::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  // Each kind of shared data has its own mutex, so a DNS lookup does not wait for a TLS session
  // update.
  static_cast<SharedCaches*>(self)->locks_.at(static_cast<std::size_t>(data)).lock();
}

void SharedCaches::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<SharedCaches*>(self)->locks_.at(static_cast<std::size_t>(data)).unlock();
}

EasyHandle HandlePool::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      EasyHandle handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  ensure_curl_initialized();
  return EasyHandle(curl_easy_init());
}

void HandlePool::release(EasyHandle handle) {
  if (!handle) {
    return;
  }
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdle) {
    idle_.push_back(std::move(handle));
  }
}

}  // namespace velmar_core::http
