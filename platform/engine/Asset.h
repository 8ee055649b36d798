#pragma once
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>

namespace fl {

struct TypeInfo;

// Where raw files are found and how errors name them, as they stood when
// taken (Assets::Files()): a loader given one reads nothing else of the
// engine, so a scene's files can load off the main thread while it is built.
class AssetFiles {
 public:
  const std::filesystem::path& root() const { return root_; }
  // As Assets::DisplayPath.
  std::string DisplayPath(const std::filesystem::path& file) const;
  // As Assets::OpenRawFile.
  bool OpenRawFile(const std::string& path, const std::string& extension, const std::string& kind,
                   std::ifstream& in, std::filesystem::path& file, std::string* error) const;

 private:
  friend class Assets;
  std::filesystem::path root_;
  std::filesystem::path canonicalBase_;  // the folder above the root as the system names it
  bool baseOk_ = false;                  // false: files are named as given
};

// A read-only data asset loaded by path and shared by reference: two fields
// that name the same path hold the same object.
class Asset {
 public:
  virtual ~Asset() = default;
  // The path it was loaded by ("Data/Weapons/Rifle").
  const std::string& assetPath() const { return path_; }
  // The last part of the path ("Rifle").
  std::string assetName() const { return std::string(assetNameView()); }
  // The same, read in place.
  std::string_view assetNameView() const;
  const TypeInfo* Type() const;

 private:
  friend class Assets;
  std::string path_;
};

// Loading assets by path: data assets from assets/Resources/<path>.json,
// templates from assets/<path>.json, clips and pictures by their loaders.
class Assets {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();
  // A relative path of names below the assets folder: no "..", no "." and
  // no empty parts, not absolute. Asset paths come from files, and a file
  // must not reach outside the game's own folder.
  static bool IsSafePath(std::string_view path);
  // A file as errors name it: relative to the folder above the assets root
  // ("assets/scenes/Level01.json").
  static std::string DisplayPath(const std::filesystem::path& file);
  // Loads (or returns the cached) asset of the given registered type. On
  // failure returns null and sets `error` (file and location).
  static std::shared_ptr<Asset> Load(const TypeInfo& type, const std::string& path, std::string* error);
  // Loads a data asset whatever its type, as its file says.
  static std::shared_ptr<Asset> LoadAny(const std::string& path, std::string* error);
  static void ClearCache();
  // For loaders: records the asset's path.
  static void SetPath(Asset& a, std::string path) { a.path_ = std::move(path); }

  // For loaders of raw files (sounds, pictures): opens assets/<path><extension>
  // for reading and sets `file` to it. On failure returns false and sets
  // `error`, beginning with "no <kind>" so that a scene reference can say where
  // the missing file was named.
  static bool OpenRawFile(const std::string& path, const std::string& extension, const std::string& kind,
                          std::ifstream& in, std::filesystem::path& file, std::string* error);
  // Loads (or returns the cached) asset of a raw type registered for `type`;
  // each failure is logged as "<kind> '<path>' did not load: <why>".
  static std::shared_ptr<Asset> LoadRawLogged(std::type_index type, const std::string& path,
                                              const std::string& kind);
  // The root and the naming of files as they stand now, for loaders that
  // may run on another thread.
  static AssetFiles Files();
  // Worker threads a scene load may give the files it names to:
  // 0 loads each on the main thread when it is first asked for; -1, the
  // default, one per core the process may run on beside the main thread.
  static void SetLoadThreads(int threads);
};

// Data assets by resource path. A file of another type answers none, and,
// like a file that is there but does not load, is a load error that stops
// the game (Engine::ReportFatal) with the file's place.
class Resources {
 public:
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    return std::dynamic_pointer_cast<T>(LoadLogged(path, typeid(T)));
  }
  // The asset or null; a file that does not load is reported in the log
  // (once per path).
  static std::shared_ptr<Asset> LoadLogged(const std::string& path);
  // The same for a wanted type: one with a loader of its own (a clip, a
  // picture) or a template loads its own way, anything else as a data asset.
  static std::shared_ptr<Asset> LoadLogged(const std::string& path, std::type_index wanted);
};

// A value carried by a handler binding or a control's notification.
using Value = std::variant<std::monostate, bool, int, float, std::string, std::shared_ptr<Asset>>;

}  // namespace fl
