/*
 * Hands the arguments to run() and returns its result as exit status.
 */
#include "velmar_desktop/run.hpp"

int main(int argc, char** argv) {
  return velmar_desktop_lib::run(argc, argv);
}
