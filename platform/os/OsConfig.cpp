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

// A scheme as addresses spell it: a letter, then letters, digits, '+', '-' or '.'.
bool IsSchemeName(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  return true;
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
  if (ok && !IsSchemeName(config.storeScheme)) {
    LoadContext::Scope s(ctx, "storeScheme");
    ok = ctx.Fail("expected a scheme name such as \"market\"");
  }
  if (!ok) {
    if (error) *error = ctx.error();
    return defaults;
  }
  return config;
}

}  // namespace fl
