// Template files: any text is read as a template beside the shipped ones
// and checked the way a scene that names it would check it.
#include <string>

#include "FuzzSupport.h"
#include "platform/engine/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::fuzz::StartEngine();
  fl::fuzz::WriteInput(fl::fuzz::Assets() / "Fuzz" / "Input.json", data, size);
  std::string error;
  fl::SceneLoader::LoadTemplate("Fuzz/Input", &error);
  return 0;
}
