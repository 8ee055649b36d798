#pragma once
// The video ads network: full-screen videos through a default placement and
// named placements. Results are delivered on the main thread, between
// frames, never from inside Show.
#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"

namespace fl {

class VideoAdsNetwork {
 public:
  virtual ~VideoAdsNetwork() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  // The default placement, or a named one, has a video ready to show.
  virtual bool IsReady() const = 0;
  virtual bool IsReady(const std::string& placementId) const = 0;
  virtual void Show() = 0;
  // `onResult` receives how it ended (Failed at once when nothing is ready).
  virtual void Show(const std::string& placementId, std::function<void(ShowResult)> onResult) = 0;
};

}  // namespace fl
