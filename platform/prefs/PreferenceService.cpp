#include "platform/prefs/PreferenceService.h"

#include <utility>

namespace fl {
namespace {

PreferenceStore* g_current = nullptr;

}  // namespace

PreferenceStore* PreferenceService::Current() { return g_current; }

PreferenceStore* PreferenceService::SetCurrent(PreferenceStore* store) { return std::exchange(g_current, store); }

}  // namespace fl
