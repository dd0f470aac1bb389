#pragma once

#include <webkit2/webkit2.h>

#include "assets/asset_table.hpp"

namespace velmar_desktop_lib::platform::gtk {

// Serves the page from the asset table under "<scheme>://…", as a secure,
// CORS-enabled scheme. The table must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const char* scheme,
                           const assets::AssetTable& table);

}  // namespace velmar_desktop_lib::platform::gtk
