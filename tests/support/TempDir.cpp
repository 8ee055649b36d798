/*
 * Ties a uniquely named folder to an object's lifetime.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fl::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "forwardline-test-XXXXXX").string();
  // mkdtemp writes the final name into tmpl in place.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create temp dir");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With ec, a failed removal doesn't throw.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace fl::test
