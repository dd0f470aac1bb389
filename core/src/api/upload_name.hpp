#pragma once

#include <string>
#include <string_view>

namespace velmar_core::api {

// The file name an upload's part carries, from the last component of the
// local path: that name when it is UTF-8 text, else "upload". A line break
// would end the part's header line early, so CR and LF are written as %0D
// and %0A, as browsers do; quotes and backslashes are escaped later by the
// form itself.
std::string upload_file_name(std::string_view file_name);

// Whether `field` may name an upload's form field: UTF-8 text without
// control characters. A line break would end the part's header line and let
// the rest of the name pose as headers, so such a name is refused, not sent.
bool is_usable_field_name(std::string_view field);

}  // namespace velmar_core::api
