/*
 * Returns the path compiled in through the FL_APP_PATH macro.
 */
#include "support/AppPath.h"

namespace fl::test {

const char* AppPath() { return FL_APP_PATH; }

}  // namespace fl::test
