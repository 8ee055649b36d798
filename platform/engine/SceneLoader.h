#pragma once
// Scene files, templates and data assets are JSON. Loading never crashes: a
// bad file is an error that names the file and the JSON pointer of the
// offending value ("assets/scenes/Level01.json#/objects/3/components/0/x:
// expected a number").
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/Reflection.h"

namespace fl {

class SceneObject;
class Transform;

// An object description to copy from ("assets/Templates/Popup.json").
class ObjectTemplate : public Asset {
 public:
  const Json& description() const { return description_; }
  const std::string& file() const { return file_; }
  void Set(Json description, std::string file) {
    description_ = std::move(description);
    file_ = std::move(file);
  }

 private:
  Json description_;
  std::string file_;
};

// The files a scene description names (templates, data assets, models),
// directly or through the files it names, read on worker threads while the
// scene is built, so each is ready when the build first asks for it. What is cached, reported
// and built, and in which order, is as if each were loaded then: only the
// time moves. Whatever the build did not ask for is dropped when this goes.
// Without threads to spare (the browser, one core) it does nothing.
class SceneFileLoads {
 public:
  explicit SceneFileLoads(const Json& doc);
  ~SceneFileLoads();
  SceneFileLoads(const SceneFileLoads&) = delete;
  SceneFileLoads& operator=(const SceneFileLoads&) = delete;

 private:
  bool started_ = false;
};

class SceneLoader {
 public:
  // Builds every object of a scene file; hooks have not run yet when it
  // returns (the caller awakens the roots). On error nothing is left behind.
  static bool BuildSceneFile(const std::string& file, std::vector<SceneObject*>* roots, std::string* error);
  static bool BuildSceneJson(const Json& doc, const std::string& file, std::vector<SceneObject*>* roots,
                             std::string* error);
  // Runs the hooks of what one of the two above built, in description order,
  // as a scene load does (for tools and tests that build scenes themselves).
  static void Awaken(const std::vector<SceneObject*>& roots);
  // A copy of a template, hooks run. Null with `error` set on failure.
  static SceneObject* Instantiate(const ObjectTemplate& tmpl, Transform* parent, std::string* error);
  // Builds up to `count` copies of a template now, for later Instantiates of
  // it to take instead of building: a level prepares what its fight will
  // make while its loading cover is up. A prepared copy is out of play (no
  // hooks, not registered, not found) until taken; taking it gives exactly
  // what a build at that moment would (hooks, their order, update order,
  // names, handle slots). Copies not taken go when the scene is replaced.
  // A template whose references reach out of the copy is not prepared: what
  // they find may change before its use. Returns how many were made.
  static int PrepareCopies(const std::shared_ptr<ObjectTemplate>& tmpl, int count);
  static size_t PreparedCopies(const ObjectTemplate& tmpl);
  // Reads and checks a template file (building a throwaway copy).
  static std::shared_ptr<ObjectTemplate> LoadTemplate(const std::string& path, std::string* error);
  // Reads a data asset file into a new asset of the registered type it names.
  static std::shared_ptr<Asset> LoadDataAsset(const std::string& path, const std::string& expectedType, std::string* error);
  // Parses a file; the error names the file, line and column.
  static bool ReadJsonFile(const std::string& file, Json* out, std::string* error);
  // The same read without naming the file (safe on any thread): false with
  // `*unreadable` set when the file cannot be read, else with the parser's
  // reason in `why` when it is not JSON.
  static bool ReadJsonDocument(const std::string& file, Json* out, bool* unreadable, std::string* why);
  // Parses text; the error names the line and column. Never throws. Plain
  // text is read by a quick reader of its own; anything else, or everything
  // with `quickRead` off, by the JSON library (the two give the same
  // document: the tests hold them to it).
  static bool ParseJsonText(const std::string& text, Json* out, std::string* error, bool quickRead = true);
};

}  // namespace fl
