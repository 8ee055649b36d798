// Catalogue files: any text is read as a data asset beside the shipped
// catalogues (a weapon, a level, a whole catalogue, whatever it says it is).
#include <string>

#include "FuzzSupport.h"
#include "game/data/LevelsInfo.h"
#include "game/data/WeaponsInfo.h"
#include "platform/engine/Asset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fl::fuzz::StartEngine();
  fl::fuzz::WriteInput(fl::fuzz::Assets() / "Resources" / "Fuzz" / "Input.json", data, size);
  // Asked for as the game asks for its catalogues, and as whatever it is.
  if (auto weapons = fl::Resources::Load<fl::WeaponsInfo>("Fuzz/Input")) {
    weapons->ShopWeapons();
    weapons->BestAmmoWeapon();
  }
  fl::Resources::Load<fl::LevelsInfo>("Fuzz/Input");
  fl::Resources::LoadLogged("Fuzz/Input");
  return 0;
}
