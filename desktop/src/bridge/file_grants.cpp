/*
 * Keeps one set of path strings for each kind of use, all behind the same mutex, so a grant to
 * upload gives no right to save or open. Grants are only added, and last as long as the object.
 */
#include "bridge/file_grants.hpp"

namespace velmar_desktop_lib::bridge {

void FileGrants::allow_upload(const std::string& path) {
  std::lock_guard lock(mutex_);
  upload_.insert(path);
}

void FileGrants::allow_save(const std::string& path) {
  std::lock_guard lock(mutex_);
  save_.insert(path);
}

void FileGrants::allow_open(const std::string& path) {
  std::lock_guard lock(mutex_);
  open_.insert(path);
}

// Compares the exact text: a path granted as "/a/b.png" is not found as "/a/./b.png".
bool FileGrants::may_upload(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return upload_.contains(path);
}

bool FileGrants::may_save(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return save_.contains(path);
}

bool FileGrants::may_open(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return open_.contains(path);
}

}  // namespace velmar_desktop_lib::bridge
