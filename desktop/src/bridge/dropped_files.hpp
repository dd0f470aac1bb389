#pragma once

#include <string>
#include <vector>

namespace velmar_desktop_lib::bridge {

// Files dropped on the window, sorted into the images the page may upload
// and the rest, each refused with its reason.
struct DroppedFiles {
  struct Refused {
    std::string name;    // the file's or folder's name, for the page's sentence
    std::string reason;  // "folder", "not-image" or "not-local"
  };
  std::vector<std::string> images;  // local paths, in the order dropped
  std::vector<Refused> refused;
};

// uris: the drop's text/uri-list entries. Only local files ("file://") that
// exist and have an image extension are images.
DroppedFiles sort_dropped(const std::vector<std::string>& uris);

}  // namespace velmar_desktop_lib::bridge
