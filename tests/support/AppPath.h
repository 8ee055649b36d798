#pragma once

namespace fl::test {

// The game's executable of this build. Only one small file is compiled with
// its path, so the test programs' other objects are the same in every build
// folder and a compiler cache serves one build's to another.
const char* AppPath();

}  // namespace fl::test
