#pragma once

#include <mutex>
#include <set>
#include <string>

namespace velmar_desktop_lib::bridge {

// Local files the page may touch during this run: only paths the user chose
// in a native dialog, and files a download wrote. Safe to use from any thread.
class FileGrants {
 public:
  void allow_upload(const std::string& path);  // chosen in an open dialog
  void allow_save(const std::string& path);    // chosen in a save dialog
  void allow_open(const std::string& path);    // written by a download

  bool may_upload(const std::string& path) const;
  bool may_save(const std::string& path) const;
  bool may_open(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> upload_;
  std::set<std::string> save_;
  std::set<std::string> open_;
};

}  // namespace velmar_desktop_lib::bridge
