#pragma once

#include <optional>
#include <string>
#include <utility>

namespace velmar_desktop_lib::bridge {

// The last link into the program that the page has not taken yet. The page
// takes it when it is ready for it (signed in, listening), so a link that
// arrives before the page has loaded is not lost. Main thread only.
class PendingLink {
 public:
  void set(std::string link) { link_ = std::move(link); }
  std::optional<std::string> take() { return std::exchange(link_, std::nullopt); }

 private:
  std::optional<std::string> link_;
};

}  // namespace velmar_desktop_lib::bridge
