/*
 * Turns the "ads" section of a JSON file into an AdsConfig, all or nothing. Values are read into a
 * working copy one after another, and the first bad one stops the chain, so the caller gets either
 * the complete result or plain defaults with a located message.
 */
#include "platform/ads/AdsConfig.h"

#include <system_error>

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {

namespace {

// An absent key succeeds and leaves *out as it was, so the member initialisers in the header act
// as the defaults. Only a key that is present can fail.
template <class T>
bool ReadOptional(const Json& obj, const char* key, T* out, LoadContext& ctx) {
  if (!obj.contains(key)) return true;
  LoadContext::Scope s(ctx, key);
  return Codec<T>::Read(*out, obj[key], ctx);
}

bool ReadSettings(const Json& j, TestAdSettings* out, LoadContext& ctx) {
  if (!j.is_object()) return ctx.Fail("expected an object");
  if (!ReadOptional(j, "fill", &out->fill, ctx) || !ReadOptional(j, "loadDelay", &out->loadDelay, ctx) ||
      !ReadOptional(j, "adLength", &out->adLength, ctx) || !ReadOptional(j, "interactive", &out->interactive, ctx))
    return false;
  if (out->loadDelay < 0) {
    LoadContext::Scope s(ctx, "loadDelay");
    return ctx.Fail("expected a number of seconds, 0 or more");
  }
  if (out->adLength < 0) {
    LoadContext::Scope s(ctx, "adLength");
    return ctx.Fail("expected a number of seconds, 0 or more");
  }
  return true;
}

}  // namespace

AdsConfig AdsConfig::Read(const std::filesystem::path& file, std::string* error) {
  AdsConfig defaults;
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be queried counts as missing and
  // sets no error.
  if (!std::filesystem::exists(file, ec)) return defaults;
  Json doc;
  if (!SceneLoader::ReadJsonFile(file.string(), &doc, error)) return defaults;
  if (!doc.is_object() || !doc.contains("ads")) return defaults;

  AdsConfig config;
  LoadContext ctx(file.string());
  LoadContext::Scope ads(ctx, "ads");
  const Json& j = doc["ads"];
  bool ok = j.is_object() || ctx.Fail("expected an object");
  if (ok && j.contains("testService")) {
    LoadContext::Scope s(ctx, "testService");
    ok = ReadSettings(j["testService"], &config.testService, ctx);
  }
  ok = ok && ReadOptional(j, "appId", &config.appId, ctx) && ReadOptional(j, "bannerUnit", &config.bannerUnit, ctx) &&
       ReadOptional(j, "interstitialUnit", &config.interstitialUnit, ctx) &&
       ReadOptional(j, "rewardedUnit", &config.rewardedUnit, ctx) &&
       ReadOptional(j, "videoNetworkId", &config.videoNetworkId, ctx) &&
       ReadOptional(j, "testAppId", &config.testAppId, ctx) &&
       ReadOptional(j, "testBannerUnit", &config.testBannerUnit, ctx) &&
       ReadOptional(j, "testInterstitialUnit", &config.testInterstitialUnit, ctx) &&
       ReadOptional(j, "testRewardedUnit", &config.testRewardedUnit, ctx);
  // By now config may be half filled, so it is dropped whole: a bad bannerUnit also discards an
  // appId that was read correctly.
  if (!ok) {
    if (error) *error = ctx.error();
    return defaults;
  }
  return config;
}

}  // namespace fl
