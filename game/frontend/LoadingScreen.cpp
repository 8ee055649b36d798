/*
 * Binds the overlay's tip label and its setter for reflection; setting a tip without a label bound
 * does nothing.
 */
#include "game/frontend/LoadingScreen.h"

#include "platform/engine/Reflection.h"

namespace fl {

void LoadingScreen::Reflect(Reflector<LoadingScreen>& r) {
  r.Field("tipsTxt", &LoadingScreen::tipsTxt);
  r.Method("SetTipsTxt", &LoadingScreen::SetTipsTxt);
}

void LoadingScreen::SetTipsTxt(const std::string& txt) {
  if (tipsTxt) tipsTxt->text = txt;
}

FL_REGISTER_COMPONENT(LoadingScreen)

}  // namespace fl
