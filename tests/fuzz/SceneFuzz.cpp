// Scene files: any text is read as a scene of the shipped game, built and
// taken down again. A bad one must be refused with its place, never crash,
// leak, overflow or hang.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::fuzz::StartEngine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fl::Json doc, general;
  std::string error, generalError;
  const bool read = fl::SceneLoader::ParseJsonText(text, &doc, &error);
  // The quick reader reads a text as the library does, or leaves it to the
  // library: the same verdict, the same document, the same error.
  const bool generalRead = fl::SceneLoader::ParseJsonText(text, &general, &generalError, false);
  const auto shown = [](const fl::Json& j) { return j.dump(-1, ' ', false, fl::Json::error_handler_t::replace); };
  if (read != generalRead || (read ? shown(doc) != shown(general) : error != generalError)) __builtin_trap();
  if (!read) return 0;
  std::vector<fl::SceneObject*> roots;
  if (fl::SceneLoader::BuildSceneJson(doc, "fuzz.json", &roots, &error)) fl::DestroyNow(roots);
  return 0;
}
