#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppOptions.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fl::AppOptions options;
  std::string error;
  if (!fl::ParseAppOptions(args, &options, &error)) {
    std::fprintf(stderr, "forwardline: %s\n\n%s", error.c_str(), fl::AppUsage().c_str());
    return fl::kExitBadInput;
  }
  if (options.help) {
    std::fputs(fl::AppUsage().c_str(), stdout);
    return fl::kExitOk;
  }
  return fl::App(std::move(options)).Run();
}
