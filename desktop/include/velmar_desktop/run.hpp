#pragma once

namespace velmar_desktop_lib {

// Builds the application, opens the window "main" and runs the event loop
// until the window is closed. Returns the process exit status. The only
// option is "--automation" (let WebDriver drive the window).
int run(int argc, char** argv);

}  // namespace velmar_desktop_lib
