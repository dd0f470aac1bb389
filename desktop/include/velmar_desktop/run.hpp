#pragma once

namespace velmar_desktop_lib {

// Builds the application, opens the window "main" and runs the event loop
// until the window is closed; when the program already runs, brings its
// window to the front instead. Returns the process exit status. Options:
// "--help", "--version" and "--automation" (let WebDriver drive the window).
int run(int argc, char** argv);

}  // namespace velmar_desktop_lib
