#include "platform/os/OsConfig.h"

#include <cctype>
#include <system_error>

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {

namespace {

bool ReadOptional(const Json& obj, const char* key, std::string* out, LoadContext& ctx) {
  if (!obj.contains(key)) return true;
  LoadContext::Scope s(ctx, key);
  return Codec<std::string>::Read(*out, obj[key], ctx);
}

// Addresses in the store scheme are opened as links from the game, so the
// scheme is held to a list as the addresses are: the phone stores' own
// schemes, never one that runs or reads something (file, javascript, data).
bool IsStoreScheme(const std::string& s) {
  std::string lower;
  for (char c : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* allowed : OsConfig::kStoreSchemes)
    if (lower == allowed) return true;
  return false;
}

}  // namespace

OsConfig OsConfig::Read(const std::filesystem::path& file, std::string* error) {
  OsConfig defaults;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return defaults;
  Json doc;
  if (!SceneLoader::ReadJsonFile(file.string(), &doc, error)) return defaults;
  if (!doc.is_object() || !doc.contains("os")) return defaults;

  OsConfig config;
  LoadContext ctx(file.string());
  LoadContext::Scope os(ctx, "os");
  const Json& j = doc["os"];
  bool ok = j.is_object() || ctx.Fail("expected an object");
  ok = ok && ReadOptional(j, "packageId", &config.packageId, ctx) &&
       ReadOptional(j, "storeScheme", &config.storeScheme, ctx) &&
       ReadOptional(j, "storeListingPrefix", &config.storeListingPrefix, ctx) &&
       ReadOptional(j, "storeWebListingPrefix", &config.storeWebListingPrefix, ctx) &&
       ReadOptional(j, "moreGamesAddress", &config.moreGamesAddress, ctx) &&
       ReadOptional(j, "privacyPolicyAddress", &config.privacyPolicyAddress, ctx);
  if (ok && !IsStoreScheme(config.storeScheme)) {
    LoadContext::Scope s(ctx, "storeScheme");
    std::string list;
    for (const char* allowed : kStoreSchemes) list += (list.empty() ? "" : ", ") + std::string(allowed);
    ok = ctx.Fail("expected a store's scheme, one of " + list);
  }
  if (!ok) {
    if (error) *error = ctx.error();
    return defaults;
  }
  return config;
}

}  // namespace fl
