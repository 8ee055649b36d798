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
  fl::Json doc;
  std::string error;
  if (!fl::SceneLoader::ParseJsonText(std::string(reinterpret_cast<const char*>(data), size), &doc, &error)) return 0;
  std::vector<fl::SceneObject*> roots;
  if (fl::SceneLoader::BuildSceneJson(doc, "fuzz.json", &roots, &error)) fl::DestroyNow(roots);
  return 0;
}
