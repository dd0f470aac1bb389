#pragma once

#include "platform/platform.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Hands URLs and files to the desktop's default applications (GIO).
class GioOpener final : public Opener {
 public:
  std::expected<void, std::string> open_url(const std::string& url) override;
  std::expected<void, std::string> open_path(const std::string& path) override;
  std::expected<void, std::string> reveal_item_in_dir(const std::string& path) override;
};

}  // namespace velmar_desktop_lib::platform::gtk
