#include "platform/engine/SceneLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineState.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberText.h"
#include "platform/engine/ParallelLoads.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace fl {
namespace {

struct CachedAsset {
  std::shared_ptr<Asset> asset;
  std::string error;
};

struct AssetCache {
  std::filesystem::path root = FL_ASSETS_DIR;
  std::map<std::string, CachedAsset> entries;
  std::map<std::string, std::shared_ptr<ObjectTemplate>> templates;  // parsed, maybe not yet checked
  std::map<std::string, bool> templateChecked;
  // The templates whose check copies are being built, outermost first: a
  // template field naming one of them would make copies without end.
  std::vector<std::string> templatesChecking;
  std::set<std::string> loggedFailures;
  // The folder above the root as the system names it, found once: every
  // file a load names is shown relative to it, and finding it walks the
  // file system a name at a time.
  bool baseKnown = false;
  std::filesystem::path canonicalBase;
  std::error_code baseError;
  // The workers that read the files the scene being loaded names (made for
  // the first load that has any to give them), and how many a load may have
  // (-1: one per spare core).
  std::unique_ptr<ParallelLoads> loads;
  int loadThreads = -1;
  ~AssetCache() { loads.reset(); }  // the workers read `root`: they stop first
};

AssetCache& Cache() { return PerEngine<AssetCache>(); }

void FindBase(AssetCache& c) {
  if (c.baseKnown) return;
  c.canonicalBase = std::filesystem::weakly_canonical(c.root.parent_path(), c.baseError);
  c.baseKnown = true;
}

// Errors name files as a developer sees them in the tree: assets/...
// (std::filesystem::relative, with the base's half found once).
std::string ShownPath(const std::filesystem::path& p, const std::filesystem::path& canonicalBase, bool baseOk) {
  std::error_code ec;
  auto full = std::filesystem::weakly_canonical(p, ec);
  if (ec || !baseOk) return p.string();
  auto rel = full.lexically_relative(canonicalBase);
  return rel.empty() ? p.string() : rel.string();
}

std::string DisplayPath(const std::filesystem::path& p) {
  auto& c = Cache();
  FindBase(c);
  return ShownPath(p, c.canonicalBase, !c.baseError);
}

// A worker may be reading the root while the main thread changes it: the
// batch ends first.
void DropParallelLoads() {
  if (auto& loads = Cache().loads) loads->End();
}

std::string DataAssetFile(const std::string& path) {
  return DisplayPath(Cache().root / "Resources" / (path + ".json"));
}

// Never throws: a path too long for the system (a name from a file) is just
// not a file.
bool IsRegularFile(const std::string& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

bool IsObjectKey(std::string_view k) {
  // Compared as views: lengths first, so most never reach the letters.
  static constexpr std::string_view keys[] = {"name",  "active",     "position", "rotation", "scale",
                                              "layer", "components", "children", "template"};
  return std::find(std::begin(keys), std::end(keys), k) != std::end(keys);
}

bool HasRulesOverFields(const TypeInfo& type) {
  TypeRegistry::EnsureReflected(type);
  return !type.validators.empty() ||
         std::any_of(type.fields.begin(), type.fields.end(), [](const FieldInfo& f) { return f.required; });
}

bool RunValidators(const TypeInfo& type, const void* self, LoadContext& ctx) {
  for (const auto& check : type.validators) {
    std::string why;
    if (!check(self, &why)) return ctx.Fail(why.empty() ? type.name + " is not valid" : why);
  }
  return true;
}

// One build (a scene, a template copy): the objects it made, and the field
// values it will read once every object exists. A template use may override
// a field the template sets; the later value replaces the earlier one before
// anything is read, so each field is read exactly once.
struct Build {
  explicit Build(LoadContext& c) : ctx(c) {}
  LoadContext& ctx;
  std::vector<SceneObject*> created;
  // Where a component's description was read: its file, its JSON pointer
  // and the root its relative paths start from. Kept once per component,
  // not per field: a level reads thousands of fields, and every one of
  // them would otherwise carry two strings only a fault ever reads.
  struct Place {
    std::string file;
    std::string pointer;
    SceneObject* relativeRoot;
  };
  std::vector<Place> places;
  struct PendingField {
    void* self;
    const FieldInfo* field;
    const Json* value;
    const std::string* key;  // the field's name in the description (which outlives the build)
    size_t place;            // in `places`
  };
  std::vector<PendingField> fields;
  // Looked up, never walked: a hash of the two pointers will do.
  struct FieldKeyHash {
    size_t operator()(const std::pair<const void*, const FieldInfo*>& k) const {
      return std::hash<const void*>()(k.first) * 31u ^ std::hash<const void*>()(k.second);
    }
  };
  std::unordered_map<std::pair<const void*, const FieldInfo*>, size_t, FieldKeyHash> fieldIndex;
  // The descriptions the pending values point into.
  std::vector<std::shared_ptr<ObjectTemplate>> templates;
  // Components made by this build whose type has required fields or
  // validators, with the place of the description that made them.
  struct MadeComponent {
    void* self;
    const TypeInfo* type;
    std::string file;
    std::string pointer;
  };
  std::vector<MadeComponent> needingFields;

  // Opens the place of the component description being read (`pointer`,
  // the current one); the fields read from it go there.
  size_t OpenPlace(std::string pointer) {
    places.push_back({ctx.file(), std::move(pointer), ctx.relativeRoot()});
    return places.size() - 1;
  }

  void SetLater(void* self, const FieldInfo* f, const Json* value, const std::string& name, size_t place) {
    PendingField p{self, f, value, &name, place};
    auto key = std::make_pair(static_cast<const void*>(self), f);
    if (auto it = fieldIndex.find(key); it != fieldIndex.end()) {
      fields[it->second] = std::move(p);
    } else {
      fieldIndex[key] = fields.size();
      fields.push_back(std::move(p));
    }
  }

  // Reads every field value, then resolves the references among them.
  bool ReadFields() {
    for (const MadeComponent& m : needingFields)
      for (const FieldInfo& f : m.type->fields)
        if (f.required && !fieldIndex.count({m.self, &f})) {
          LoadContext::AtScope at(ctx, m.file, m.pointer, nullptr);
          return ctx.Fail(m.type->name + " needs a value for '" + f.name + "'");
        }
    // A run of fields from one description is read at its place, each one
    // segment deeper: the same pointers the description gave them.
    for (size_t i = 0; i < fields.size();) {
      const size_t place = fields[i].place;
      const Place& where = places[place];
      LoadContext::AtScope at(ctx, where.file, where.pointer, where.relativeRoot);
      for (; i < fields.size() && fields[i].place == place; ++i) {
        const PendingField& p = fields[i];
        LoadContext::Scope s(ctx, *p.key);
        if (!p.field->read(p.self, *p.value, ctx)) return false;
      }
    }
    if (!ctx.RunFixups()) return false;
    for (const MadeComponent& m : needingFields) {
      LoadContext::AtScope at(ctx, m.file, m.pointer, nullptr);
      if (!RunValidators(*m.type, m.self, ctx)) return false;
    }
    return true;
  }
};

bool BuildObject(const Json& d, Transform* parent, Build& b, SceneObject** out);


bool ReadComponent(const Json& cd, SceneObject* obj, Build& b, bool overrideExisting) {
  LoadContext& ctx = b.ctx;
  if (!cd.is_object()) return ctx.Fail("expected a component {\"type\": ...}");
  if (!cd.contains("type") || !cd["type"].is_string()) {
    LoadContext::Scope s(ctx, "type");
    return ctx.Fail("a component needs a string \"type\"");
  }
  std::string typeName = cd["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Get().Find(typeName);
  if (!type || type->kind != TypeKind::Component) {
    LoadContext::Scope s(ctx, "type");
    return ctx.Fail("unknown component type '" + typeName + "'");
  }
  Component* comp = nullptr;
  // This description's pointer, made once: a made component's check and its
  // fields' place both keep it.
  std::string pointer;
  bool havePointer = false;
  if (std::string_view(typeName) == "Transform") comp = &obj->transform();
  if (!comp && overrideExisting)
    for (auto& c : obj->Components())
      if (type->castComponent(c.get())) {
        comp = c.get();
        break;
      }
  if (!comp) {
    if (!type->makeComponent) {
      LoadContext::Scope s(ctx, "type");
      return ctx.Fail("component type '" + typeName + "' cannot be created from a file");
    }
    comp = obj->Attach(type->makeComponent());
    if (HasRulesOverFields(*type)) {
      pointer = ctx.Pointer();
      havePointer = true;
      b.needingFields.push_back({type->castComponent(comp), type, ctx.file(), pointer});
    }
  }
  void* self = type->castComponent(comp);
  constexpr size_t kNoPlace = static_cast<size_t>(-1);
  size_t place = kNoPlace;
  for (auto it = cd.begin(); it != cd.end(); ++it) {
    const std::string& key = it.key();
    if (std::string_view(key) == "type") continue;
    if (std::string_view(key) == "enabled") {
      LoadContext::Scope s(ctx, key);
      if (!it.value().is_boolean()) return ctx.Fail("expected true or false");
      comp->SetEnabled(it.value().get<bool>());
      continue;
    }
    const FieldInfo* f = type->FindField(key);
    if (!f) {
      LoadContext::Scope s(ctx, key);
      return ctx.Fail("unknown field '" + key + "' of " + typeName);
    }
    if (place == kNoPlace) place = b.OpenPlace(havePointer ? std::move(pointer) : ctx.Pointer());
    b.SetLater(self, f, &it.value(), key, place);
  }
  return true;
}

// Name, flags and placement; shared by plain objects and template overrides.
bool ApplyObjectFields(const Json& d, SceneObject* obj, LoadContext& ctx) {
  for (auto it = d.begin(); it != d.end(); ++it) {
    const std::string& key = it.key();
    if (!IsObjectKey(key)) {
      LoadContext::Scope s(ctx, key);
      return ctx.Fail("unknown key '" + key + "' of an object");
    }
  }
  if (d.contains("name")) {
    LoadContext::Scope s(ctx, "name");
    std::string n;
    if (!Codec<std::string>::Read(n, d["name"], ctx)) return false;
    obj->SetName(n);
  }
  if (d.contains("layer")) {
    LoadContext::Scope s(ctx, "layer");
    int layer = 0;
    if (!Codec<int>::Read(layer, d["layer"], ctx)) return false;
    if (layer < 0 || layer > 31) return ctx.Fail("a layer is 0 to 31");
    obj->SetLayer(layer);
  }
  Transform& t = obj->transform();
  if (d.contains("position")) {
    LoadContext::Scope s(ctx, "position");
    Vector3 p;
    if (!Codec<Vector3>::Read(p, d["position"], ctx)) return false;
    t.SetLocalPosition(p);
  }
  if (d.contains("rotation")) {
    LoadContext::Scope s(ctx, "rotation");
    Quaternion q;
    if (!Codec<Quaternion>::Read(q, d["rotation"], ctx)) return false;
    t.SetLocalRotation(q);
  }
  if (d.contains("scale")) {
    LoadContext::Scope s(ctx, "scale");
    Vector3 sc;
    if (!Codec<Vector3>::Read(sc, d["scale"], ctx)) return false;
    t.SetLocalScale(sc);
  }
  if (d.contains("active")) {
    LoadContext::Scope s(ctx, "active");
    bool a = true;
    if (!Codec<bool>::Read(a, d["active"], ctx)) return false;
    obj->SetActive(a);
  }
  return true;
}

bool BuildChildren(const Json& d, SceneObject* obj, Build& b) {
  if (!d.contains("children")) return true;
  LoadContext& ctx = b.ctx;
  LoadContext::Scope s(ctx, "children");
  const Json& ch = d["children"];
  if (!ch.is_array()) return ctx.Fail("expected an array of objects");
  for (size_t i = 0; i < ch.size(); ++i) {
    LoadContext::Scope si(ctx, std::to_string(i));
    SceneObject* child = nullptr;
    if (!BuildObject(ch[i], &obj->transform(), b, &child)) return false;
  }
  return true;
}

bool BuildComponents(const Json& d, SceneObject* obj, Build& b, bool overrideExisting) {
  if (!d.contains("components")) return true;
  LoadContext& ctx = b.ctx;
  LoadContext::Scope s(ctx, "components");
  const Json& cs = d["components"];
  if (!cs.is_array()) return ctx.Fail("expected an array of components");
  for (size_t i = 0; i < cs.size(); ++i) {
    LoadContext::Scope si(ctx, std::to_string(i));
    if (!ReadComponent(cs[i], obj, b, overrideExisting)) return false;
  }
  return true;
}

std::shared_ptr<ObjectTemplate> ParsedTemplate(const std::string& path, std::string* error);

// A template's own description, as one copy of it, inside the current build.
bool BuildTemplateCopy(const ObjectTemplate& tmpl, Transform* parent, Build& b, SceneObject** out) {
  LoadContext& ctx = b.ctx;
  const std::string& path = tmpl.assetPath();
  if (std::find(ctx.templateStack.begin(), ctx.templateStack.end(), path) != ctx.templateStack.end()) {
    std::string chain;
    for (auto& t : ctx.templateStack) chain += t + " -> ";
    return ctx.Fail("templates include each other: " + chain + path);
  }
  ctx.templateStack.push_back(path);
  bool ok;
  {
    LoadContext::FileScope fs(ctx, tmpl.file());
    ok = BuildObject(tmpl.description(), parent, b, out);
  }
  ctx.templateStack.pop_back();
  return ok;
}

bool BuildObject(const Json& d, Transform* parent, Build& b, SceneObject** out) {
  LoadContext& ctx = b.ctx;
  if (!d.is_object()) return ctx.Fail("expected an object description");
  if (d.contains("template")) {
    {
      LoadContext::Scope s(ctx, "template");
      if (!d["template"].is_string()) return ctx.Fail("expected a template path");
      std::string path = d["template"].get<std::string>();
      std::string err;
      auto tmpl = ParsedTemplate(path, &err);
      if (!tmpl) return ctx.Fail(err);
      b.templates.push_back(tmpl);
      if (!BuildTemplateCopy(*tmpl, parent, b, out)) return false;
      // Inside a template, the copy of its base is its root.
      if (!ctx.relativeRoot() && !ctx.templateStack.empty()) ctx.SetRelativeRoot(*out);
    }
    // The overrides of this use of the template.
    if (!ApplyObjectFields(d, *out, ctx)) return false;
    if (!BuildComponents(d, *out, b, true)) return false;
    return BuildChildren(d, *out, b);
  }
  SceneObject* obj = SceneObject::Create("Object", parent);
  b.created.push_back(obj);
  *out = obj;
  // The root of a template copy is where its relative paths start.
  if (!ctx.relativeRoot() && !ctx.templateStack.empty()) ctx.SetRelativeRoot(obj);
  if (!ApplyObjectFields(d, obj, ctx)) return false;
  if (!BuildComponents(d, obj, b, false)) return false;
  return BuildChildren(d, obj, b);
}

// Removes what a failed build made; no hooks have run on any of it.
void Discard(const std::vector<SceneObject*>& created) {
  std::vector<SceneObject*> roots;
  for (SceneObject* o : created) {
    bool parentCreated = false;
    if (Transform* p = o->transform().parent())
      parentCreated = std::find(created.begin(), created.end(), &p->sceneObject()) != created.end();
    if (!parentCreated) roots.push_back(o);
  }
  CurrentWorld().DestroyObjectsNow(roots);
}

// Named as a scene load's workers name the files they read ahead.
std::string TemplateFile(const std::string& path) { return ParallelLoads::TemplateFile(Cache().root, path); }

std::shared_ptr<ObjectTemplate> ParsedTemplate(const std::string& path, std::string* error) {
  auto& c = Cache();
  if (auto it = c.templates.find(path); it != c.templates.end()) return it->second;
  if (!Assets::IsSafePath(path)) {
    *error = "no template '" + path + "' (not a path inside the assets)";
    return nullptr;
  }
  std::string file = TemplateFile(path);
  if (!IsRegularFile(file)) {
    *error = "no template '" + path + "' (" + DisplayPath(file) + ")";
    return nullptr;
  }
  Json j;
  if (!SceneLoader::ReadJsonFile(file, &j, error)) return nullptr;
  // A template file is an object description.
  auto t = std::make_shared<ObjectTemplate>();
  Assets::SetPath(*t, path);
  t->Set(std::move(j), DisplayPath(file));
  c.templates[path] = t;
  return t;
}

// Builds made inside it go to `copy` (null: straight into the world).
class PreparingScope {
 public:
  explicit PreparingScope(PreparedCopy* copy)
      : world_(CurrentWorld()), was_(world_.preparing), wasMade_(detail::SwapPreparing(copy ? &copy->handles : nullptr)) {
    world_.preparing = copy;
  }
  ~PreparingScope() {
    world_.preparing = was_;
    detail::SwapPreparing(wasMade_);
  }
  PreparingScope(const PreparingScope&) = delete;
  PreparingScope& operator=(const PreparingScope&) = delete;

 private:
  World& world_;
  PreparedCopy* was_;
  std::vector<Object*>* wasMade_;
};

// A prepared copy of `tmpl` put into play, placed as asked (hooks not yet
// run); null when none is ready.
SceneObject* TakePreparedCopy(const ObjectTemplate& tmpl, Transform* parent, const Vector3* position,
                              const Quaternion* rotation) {
  World& w = CurrentWorld();
  if (w.prepared.empty() || w.preparing) return nullptr;
  std::unique_ptr<PreparedCopy> copy = w.TakePrepared(tmpl);
  if (!copy) return nullptr;
  ++w.constructionDepth;
  SceneObject* root = w.Adopt(*copy, parent);
  --w.constructionDepth;
  if (position) root->transform().SetPosition(*position);
  if (rotation) root->transform().SetRotation(*rotation);
  return root;
}

// A whole copy of a template: built, fields read, references resolved. On
// failure everything it made is gone again. No hooks run here.
SceneObject* BuildCopy(const ObjectTemplate& tmpl, Transform* parent, LoadContext& ctx) {
  World& w = CurrentWorld();
  Build b(ctx);
  SceneObject* root = nullptr;
  ++w.constructionDepth;
  bool ok = BuildTemplateCopy(tmpl, parent, b, &root) && b.ReadFields();
  if (!ok) Discard(b.created);
  --w.constructionDepth;
  return ok ? root : nullptr;
}

}  // namespace

bool SceneLoader::ReadJsonFile(const std::string& file, Json* out, std::string* error) {
  // Read ahead by a scene load's workers, it is the same document.
  if (auto& loads = Cache().loads; loads && loads->open() && loads->TakeJson(file, out)) return true;
  bool unreadable = false;
  std::string why;
  if (ReadJsonDocument(file, out, &unreadable, &why)) return true;
  *error = DisplayPath(file) + (unreadable ? ": cannot be read" : ": not valid JSON (" + why + ")");
  return false;
}

bool SceneLoader::ReadJsonDocument(const std::string& file, Json* out, bool* unreadable, std::string* why) {
  *unreadable = false;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *unreadable = true;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (!in.good() && !in.eof()) {
    *unreadable = true;
    return false;
  }
  return ParseJsonText(ss.str(), out, why);
}

namespace {

// Builds the document as the library's own parser does, but reports every
// fault with its place instead of throwing (a number too large for a double
// otherwise escapes as an exception that names no line), and refuses nesting
// deep enough to exhaust the stack of code that walks the document.
class PlacedDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;
  PlacedDomParser(Json& document, const std::string& text) : Base(document, false), text_(text) {}

  bool start_object(std::size_t n) { return Deeper() && Base::start_object(n); }
  bool start_array(std::size_t n) { return Deeper() && Base::start_array(n); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    std::string what = ex.what();
    if (size_t close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    if (what.rfind("parse error", 0) != 0) {
      // Other faults (a number out of range) carry no place of their own:
      // the token ends at `position`.
      size_t start = position >= token.size() ? position - token.size() : 0;
      what = "at " + Place(start) + ": " + what;
    }
    if (error_.empty()) error_ = what;
    Base::parse_error(position, token, ex);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  static constexpr int kMaxDepth = 200;

  bool Deeper() {
    if (++depth_ <= kMaxDepth) return true;
    if (error_.empty()) error_ = "objects and arrays nested more than " + std::to_string(kMaxDepth) + " deep";
    return false;
  }
  std::string Place(size_t offset) const {
    offset = std::min(offset, text_.size());
    auto end = text_.begin() + static_cast<std::ptrdiff_t>(offset);
    size_t line = 1 + static_cast<size_t>(std::count(text_.begin(), end, '\n'));
    size_t newline = offset == 0 ? std::string::npos : text_.rfind('\n', offset - 1);
    size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
  }

  const std::string& text_;
  int depth_ = 0;
  std::string error_;
};

// Reads the plain JSON the game's tools write straight into a document, a
// few times faster than the library's parser (no token buffer, no event per
// value). At anything it does not expect (an escape it does not know, a byte
// outside ASCII, an integer too long to read at once, a fault of any kind)
// it gives up and the library reads the text again, so what a file means,
// and every error's wording and place, stay the library's.
class PlainJsonReader {
 public:
  explicit PlainJsonReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Read(Json& out) {
    if (!Value(out, 0)) return false;
    SkipSpace();
    return p_ == end_;
  }

 private:
  // As deep as the library's reader above lets a document go.
  static constexpr int kMaxDepth = 200;

  void SkipSpace() {
    // The tools indent by spaces: a line's run of them is passed eight at a time.
    constexpr uint64_t kEightSpaces = 0x2020202020202020u;
    const char* p = p_;
    const char* const end = end_;
    for (;;) {
      uint64_t eight;
      while (end - p >= 8 && (std::memcpy(&eight, p, 8), eight == kEightSpaces)) p += 8;
      while (p != end && *p == ' ') ++p;
      if (p == end || (*p != '\n' && *p != '\r' && *p != '\t')) break;
      ++p;
    }
    p_ = p;
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  bool Word(std::string_view w) {
    if (static_cast<size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  bool Value(Json& out, int depth) {
    SkipSpace();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      case '"': {
        out = Json(Json::value_t::string);
        return String(*out.get_ptr<Json::string_t*>());
      }
      case 't': out = true; return Word("true");
      case 'f': out = false; return Word("false");
      case 'n': out = nullptr; return Word("null");
      default: return Number(out);
    }
  }

  bool Object(Json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = Json(Json::value_t::object);
    auto& members = *out.get_ptr<Json::object_t*>();
    SkipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    std::string key;
    for (;;) {
      SkipSpace();
      if (p_ == end_ || *p_ != '"') return false;
      key.clear();
      if (!String(key)) return false;
      SkipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      // A name given twice keeps its last value, as the library's reader does.
      if (!Value(members[key], depth)) return false;
      SkipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != '}') return false;
      ++p_;
      return true;
    }
  }

  bool Array(Json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = Json(Json::value_t::array);
    auto& items = *out.get_ptr<Json::array_t*>();
    SkipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      if (!Value(items.emplace_back(), depth)) return false;
      SkipSpace();
      if (p_ == end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != ']') return false;
      ++p_;
      return true;
    }
  }

  // At the opening quote. Printable ASCII and the one-letter escapes.
  bool String(std::string& out) {
    static constexpr auto kStops = [] {
      std::array<bool, 256> stops{};
      for (int c = 0; c < 256; ++c) stops[c] = c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
      return stops;
    }();
    ++p_;
    for (;;) {
      const char* start = p_;
      while (p_ != end_ && !kStops[static_cast<unsigned char>(*p_)]) ++p_;
      out.append(start, p_);
      if (p_ == end_) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\' || ++p_ == end_) return false;
      switch (*p_) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;  // \u and anything else: the library's
      }
      ++p_;
    }
  }

  // The library's number kinds: an integer with a minus is signed, one
  // without unsigned, anything with a fraction or exponent a double of the
  // value strtod reads from the same characters.
  bool Number(Json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') {
      ++p_;
    } else if (IsDigit(*p_)) {
      while (p_ != end_ && IsDigit(*p_)) ++p_;
    } else {
      return false;
    }
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return false;
      while (p_ != end_ && IsDigit(*p_)) ++p_;
      integer = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !IsDigit(*p_)) return false;
      while (p_ != end_ && IsDigit(*p_)) ++p_;
      integer = false;
    }
    const size_t length = static_cast<size_t>(p_ - start);
    if (integer) {
      // Eighteen digits always fit either kind; longer ones are rare enough
      // to leave to the library.
      const char* digits = start + (negative ? 1 : 0);
      if (p_ - digits > 18) return false;
      uint64_t v = 0;
      for (const char* d = digits; d != p_; ++d) v = v * 10 + static_cast<uint64_t>(*d - '0');
      if (negative) out = static_cast<Json::number_integer_t>(-static_cast<int64_t>(v));
      else out = static_cast<Json::number_unsigned_t>(v);
      return true;
    }
    if (length >= 64) return false;
    const double d = CheckedDecimalValue(std::string_view(start, length));
    if (!std::isfinite(d)) return false;  // the library's "number overflow"
    out = static_cast<Json::number_float_t>(d);
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool SceneLoader::ParseJsonText(const std::string& text, Json* out, std::string* error, bool quickRead) {
  if (quickRead) {
    Json quick;
    if (PlainJsonReader(text).Read(quick)) {
      *out = std::move(quick);
      return true;
    }
  }
  Json root;
  PlacedDomParser sax(root, text);
  bool ok = Json::sax_parse(text, &sax, Json::input_format_t::json, true);
  if (!ok || sax.is_errored()) {
    *error = sax.error().empty() ? "cannot be parsed" : sax.error();
    return false;
  }
  *out = std::move(root);
  return true;
}

std::shared_ptr<ObjectTemplate> SceneLoader::LoadTemplate(const std::string& path, std::string* error) {
  auto tmpl = ParsedTemplate(path, error);
  if (!tmpl) return nullptr;
  auto& c = Cache();
  auto checked = c.templateChecked.find(path);
  if (checked != c.templateChecked.end()) {
    if (!checked->second) {
      *error = c.entries["template:" + path].error;
      return nullptr;
    }
    return tmpl;
  }
  if (!Engine::Current()) return tmpl;  // nothing to build a check copy in
  // Build a throwaway copy so a bad template is reported where it is loaded,
  // not when a player first opens the screen it makes.
  LoadContext ctx(tmpl->file());
  ctx.dryRun = true;
  c.templatesChecking.push_back(path);
  // A check met while preparing a copy is no part of it.
  PreparingScope unprepared(nullptr);
  SceneObject* root = BuildCopy(*tmpl, nullptr, ctx);
  c.templatesChecking.pop_back();
  if (root) Discard({root});
  bool ok = root != nullptr;
  c.templateChecked[path] = ok;
  if (!ok) {
    c.entries["template:" + path].error = ctx.error();
    *error = ctx.error();
    return nullptr;
  }
  return tmpl;
}

SceneObject* SceneLoader::Instantiate(const ObjectTemplate& tmpl, Transform* parent, std::string* error) {
  if (SceneObject* ready = TakePreparedCopy(tmpl, parent, nullptr, nullptr)) {
    CurrentWorld().Awaken(ready);
    return ready;
  }
  LoadContext ctx(tmpl.file());
  SceneObject* root = BuildCopy(tmpl, parent, ctx);
  if (!root) {
    *error = ctx.error();
    return nullptr;
  }
  CurrentWorld().Awaken(root);
  return root;
}

int SceneLoader::PrepareCopies(const std::shared_ptr<ObjectTemplate>& tmpl, int count) {
  World& w = CurrentWorld();
  if (!tmpl || w.preparing) return 0;
  int made = 0;
  for (; made < count; ++made) {
    auto copy = std::make_unique<PreparedCopy>();
    copy->tmpl = tmpl;
    LoadContext ctx(tmpl->file());
    {
      PreparingScope preparing(copy.get());
      copy->root = BuildCopy(*tmpl, nullptr, ctx);
    }
    // A broken template is reported by the Instantiate that builds it; one
    // that looked among the scene's objects is built when it is used.
    if (!copy->root || ctx.reachedOutside) break;
    w.ReserveForPrepared(*copy);
    w.prepared.push_back(std::move(copy));
  }
  return made;
}

size_t SceneLoader::PreparedCopies(const ObjectTemplate& tmpl) {
  size_t n = 0;
  for (const auto& copy : CurrentWorld().prepared) n += copy->tmpl.get() == &tmpl;
  return n;
}

bool SceneLoader::BuildSceneFile(const std::string& file, std::vector<SceneObject*>* roots, std::string* error) {
  Json doc;
  if (!ReadJsonFile(file, &doc, error)) return false;
  return BuildSceneJson(doc, DisplayPath(file), roots, error);
}

bool SceneLoader::BuildSceneJson(const Json& doc, const std::string& file, std::vector<SceneObject*>* roots,
                                 std::string* error) {
  World& w = CurrentWorld();
  LoadContext ctx(file);
  ctx.sceneRoots = roots;
  Build b(ctx);
  ++w.constructionDepth;
  bool ok = true;
  if (!doc.is_object()) {
    ok = ctx.Fail("a scene file is an object {\"objects\": [...]}");
  } else {
    for (auto it = doc.begin(); it != doc.end() && ok; ++it)
      if (it.key() != "objects" && it.key() != "name") {
        LoadContext::Scope s(ctx, it.key());
        ok = ctx.Fail("unknown key '" + it.key() + "' of a scene");
      }
    if (ok && (!doc.contains("objects") || !doc["objects"].is_array())) {
      LoadContext::Scope s(ctx, "objects");
      ok = ctx.Fail("expected an array of objects");
    }
    if (ok) {
      LoadContext::Scope s(ctx, "objects");
      const Json& objs = doc["objects"];
      for (size_t i = 0; i < objs.size() && ok; ++i) {
        LoadContext::Scope si(ctx, std::to_string(i));
        SceneObject* root = nullptr;
        ok = BuildObject(objs[i], nullptr, b, &root);
        if (ok) roots->push_back(root);
      }
    }
  }
  if (ok) ok = b.ReadFields();
  if (!ok) {
    Discard(b.created);
    roots->clear();
    *error = ctx.error();
  }
  --w.constructionDepth;
  return ok;
}

std::shared_ptr<Asset> SceneLoader::LoadDataAsset(const std::string& path, const std::string& expectedType,
                                                  std::string* error) {
  auto& c = Cache();
  if (!Assets::IsSafePath(path)) {
    *error = "no asset '" + path + "' (not a path inside the assets)";
    return nullptr;
  }
  std::string file = ParallelLoads::DataAssetFile(c.root, path);
  if (!IsRegularFile(file)) {
    *error = "no asset '" + path + "' (" + DisplayPath(file) + ")";
    return nullptr;
  }
  Json j;
  if (!ReadJsonFile(file, &j, error)) return nullptr;
  LoadContext ctx(DisplayPath(file));
  if (!j.is_object()) {
    ctx.Fail("a data asset is an object with a \"type\"");
    *error = ctx.error();
    return nullptr;
  }
  if (!j.contains("type") || !j["type"].is_string()) {
    LoadContext::Scope s(ctx, "type");
    ctx.Fail("a data asset needs a string \"type\"");
    *error = ctx.error();
    return nullptr;
  }
  std::string typeName = j["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Get().Find(typeName);
  if (!type || type->kind != TypeKind::Asset || !type->makeAsset) {
    LoadContext::Scope s(ctx, "type");
    ctx.Fail("unknown asset type '" + typeName + "'");
    *error = ctx.error();
    return nullptr;
  }
  (void)expectedType;
  auto asset = type->makeAsset();
  Assets::SetPath(*asset, path);
  // In the cache before its fields are read, so assets that name each other resolve.
  c.entries["data:" + path] = {asset, ""};
  void* self = type->castAsset(asset.get());
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "type") continue;
    LoadContext::Scope s(ctx, it.key());
    const FieldInfo* f = type->FindField(it.key());
    if (!f) {
      ctx.Fail("unknown field '" + it.key() + "' of " + typeName);
      break;
    }
    if (!f->read(self, it.value(), ctx)) break;
  }
  if (!ctx.failed())
    for (const FieldInfo& f : type->fields)
      if (f.required && !j.contains(f.name)) {
        ctx.Fail(typeName + " needs a value for '" + f.name + "'");
        break;
      }
  if (!ctx.failed() && ctx.RunFixups()) RunValidators(*type, self, ctx);
  if (ctx.failed()) {
    c.entries["data:" + path] = {nullptr, ctx.error()};
    *error = ctx.error();
    return nullptr;
  }
  return asset;
}

SceneFileLoads::SceneFileLoads(const Json& doc) {
  auto& c = Cache();
  // A scene loaded from inside another's load shares the outer one's.
  if ((c.loads && c.loads->open()) || c.loadThreads == 0) return;
  if (!c.loads) {
    // A few workers keep up with the build; more only wait.
    constexpr int kMostWorkers = 4;
    const int threads = std::min(c.loadThreads < 0 ? ParallelLoads::SpareCores() : c.loadThreads, kMostWorkers);
    if (threads <= 0) return;
    c.loads = std::make_unique<ParallelLoads>(threads);
  }
  std::vector<const TypeInfo*> fileTypes;
  for (const TypeInfo* t : TypeRegistry::Get().All())
    if (t->fileLoader) fileTypes.push_back(t);
  // What the cache holds already is not read again.
  std::set<std::string> known;
  for (const auto& [path, tmpl] : c.templates) known.insert(ParallelLoads::TemplateFile(c.root, path));
  for (const auto& [key, entry] : c.entries) {
    if (key.rfind("data:", 0) == 0) known.insert(ParallelLoads::DataAssetFile(c.root, key.substr(5)));
    else known.insert(key);
  }
  c.loads->Begin(Assets::Files(), std::move(fileTypes), std::move(known));
  c.loads->AddNamedIn(doc);
  started_ = true;
}

SceneFileLoads::~SceneFileLoads() {
  if (started_) DropParallelLoads();
}

// ---- Assets and Resources ----

void Assets::SetRoot(std::filesystem::path root) {
  DropParallelLoads();
  if (Cache().root != root) ClearCache();
  Cache().root = std::move(root);
  Cache().baseKnown = false;
}

const std::filesystem::path& Assets::Root() { return Cache().root; }

std::string Assets::DisplayPath(const std::filesystem::path& file) { return fl::DisplayPath(file); }

bool Assets::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string_view seg = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

void Assets::ClearCache() {
  DropParallelLoads();
  auto& c = Cache();
  c.entries.clear();
  c.templates.clear();
  c.templateChecked.clear();
  c.templatesChecking.clear();
  c.loggedFailures.clear();
  c.baseKnown = false;
}

std::shared_ptr<Asset> Assets::LoadAny(const std::string& path, std::string* error) {
  auto& c = Cache();
  if (auto it = c.entries.find("data:" + path); it != c.entries.end()) {
    if (!it->second.asset) *error = it->second.error;
    return it->second.asset;
  }
  auto a = SceneLoader::LoadDataAsset(path, "", error);
  if (!a) c.entries["data:" + path] = {nullptr, *error};
  return a;
}

std::shared_ptr<Asset> Assets::Load(const TypeInfo& type, const std::string& path, std::string* error) {
  if (type.type == std::type_index(typeid(ObjectTemplate))) return SceneLoader::LoadTemplate(path, error);
  if (type.loader) {
    auto& c = Cache();
    std::string key = "raw:" + type.name + ":" + path;
    if (auto it = c.entries.find(key); it != c.entries.end()) {
      if (!it->second.asset) *error = it->second.error;
      return it->second.asset;
    }
    std::shared_ptr<Asset> a;
    if (!IsSafePath(path)) *error = "no " + type.name + " '" + path + "' (not a path inside the assets)";
    else if (!c.loads || !c.loads->open() || !c.loads->TakeAsset(key, &a, error)) a = type.loader(path, error);
    if (a) SetPath(*a, path);
    c.entries[key] = {a, a ? "" : *error};
    return a;
  }
  return LoadAny(path, error);
}

bool Assets::OpenRawFile(const std::string& path, const std::string& extension, const std::string& kind,
                         std::ifstream& in, std::filesystem::path& file, std::string* error) {
  return Files().OpenRawFile(path, extension, kind, in, file, error);
}

AssetFiles Assets::Files() {
  auto& c = Cache();
  FindBase(c);
  AssetFiles f;
  f.root_ = c.root;
  f.canonicalBase_ = c.canonicalBase;
  f.baseOk_ = !c.baseError;
  return f;
}

void Assets::SetLoadThreads(int threads) {
  Cache().loads.reset();
  Cache().loadThreads = threads;
}

std::string AssetFiles::DisplayPath(const std::filesystem::path& file) const {
  return ShownPath(file, canonicalBase_, baseOk_);
}

bool AssetFiles::OpenRawFile(const std::string& path, const std::string& extension, const std::string& kind,
                             std::ifstream& in, std::filesystem::path& file, std::string* error) const {
  // Loaders may be called on their own, not only through Load: the path
  // still comes from a file and must stay inside the assets folder.
  if (!Assets::IsSafePath(path)) {
    *error = "no " + kind + " at '" + path + "': not a path inside the assets folder";
    return false;
  }
  file = root_ / (path + extension);
  in.open(file, std::ios::binary);
  if (!in) {
    *error = "no " + kind + " file '" + file.string() + "'";
    return false;
  }
  return true;
}

std::shared_ptr<Asset> Assets::LoadRawLogged(std::type_index type, const std::string& path, const std::string& kind) {
  const TypeInfo* info = TypeRegistry::Get().Find(type);
  std::string error;
  auto asset = info ? Load(*info, path, &error) : nullptr;
  if (!asset) LogError(kind + " '" + path + "' did not load: " + error);
  return asset;
}

namespace {

// A file that is there but does not load stops the game (a located load
// error, as a broken scene is) instead of leaving it to run half-working; a
// missing one is reported and answers none.
void LogLoadFailureOnce(const std::string& key, const std::string& error) {
  if (!Cache().loggedFailures.insert(key).second) return;
  Engine* engine = Engine::Current();
  if (engine && error.rfind("no ", 0) != 0) engine->ReportFatal(error);
  else LogError(error);
}

}  // namespace

std::shared_ptr<Asset> Resources::LoadLogged(const std::string& path) {
  std::string error;
  auto a = Assets::LoadAny(path, &error);
  if (!a) LogLoadFailureOnce("data:" + path, error);
  return a;
}

std::shared_ptr<Asset> Resources::LoadLogged(const std::string& path, std::type_index wanted) {
  std::string error;
  if (wanted == std::type_index(typeid(ObjectTemplate))) {
    auto t = SceneLoader::LoadTemplate(path, &error);
    if (!t) LogLoadFailureOnce("template:" + path, error);
    return t;
  }
  const TypeInfo* type = TypeRegistry::Get().Find(wanted);
  if (!type || !type->loader) {
    auto a = LoadLogged(path);
    if (a && type && type->castAsset && !type->castAsset(a.get())) {
      // Asked for by code: the file says it is something else.
      const TypeInfo* is = a->Type();
      LogLoadFailureOnce("type:" + path, DataAssetFile(path) + "#/type: a " + (is ? is->name : std::string("raw asset")) +
                                             " where the game wants a " + type->name);
      return nullptr;
    }
    return a;
  }
  auto a = Assets::Load(*type, path, &error);
  if (!a) LogLoadFailureOnce(type->name + ":" + path, error);
  return a;
}

bool FailWrongAssetType(const Asset& asset, std::type_index wanted, LoadContext& ctx) {
  const TypeInfo* is = asset.Type();
  const TypeInfo* want = TypeRegistry::Get().Find(wanted);
  return ctx.Propagate(DataAssetFile(asset.assetPath()) + "#/type: a " + (is ? is->name : std::string("raw asset")) +
                       " where " + ctx.file() + "#" + ctx.Pointer() + " wants a " +
                       (want ? want->name : std::string("different type")));
}

std::shared_ptr<Asset> ReadAssetJson(const Json& j, std::type_index wanted, LoadContext& ctx) {
  bool isTemplate = j.is_object() && j.contains("template");
  if (!j.is_object() || j.size() != 1 || !(j.contains("asset") || isTemplate) ||
      !(isTemplate ? j["template"] : j["asset"]).is_string()) {
    ctx.Fail(wanted == std::type_index(typeid(ObjectTemplate)) ? "expected a template {\"template\": \"Templates/X\"}"
                                                               : "expected an asset {\"asset\": \"Path/To/Asset\"}");
    return nullptr;
  }
  std::string path = (isTemplate ? j["template"] : j["asset"]).get<std::string>();
  std::string error;
  std::shared_ptr<Asset> a;
  if (isTemplate || wanted == std::type_index(typeid(ObjectTemplate))) {
    // A template that holds itself, directly or through the templates it
    // holds, could make copies of itself without end.
    const auto& checking = Cache().templatesChecking;
    if (auto at = std::find(checking.begin(), checking.end(), path); at != checking.end()) {
      std::string chain;
      for (auto it = at; it != checking.end(); ++it) chain += *it + " -> ";
      ctx.Fail("template '" + path + "' would make copies of itself without end: " + chain + path);
      return nullptr;
    }
    a = SceneLoader::LoadTemplate(path, &error);
  } else if (const TypeInfo* t = TypeRegistry::Get().Find(wanted); t && t->loader) {
    a = Assets::Load(*t, path, &error);
  } else {
    a = Assets::LoadAny(path, &error);
  }
  if (!a) {
    // A missing file is this reference's fault; a broken one names its own file.
    if (error.rfind("no ", 0) == 0) ctx.Fail(error);
    else ctx.Propagate(error);
  }
  return a;
}

// ---- Instantiate ----

namespace {

// A template that cannot be copied is a broken game file, found late.
void ReportCopyFailure(const std::string& error) {
  if (Engine* engine = Engine::Current()) engine->ReportFatal(error);
  else LogError(error);
}

}  // namespace

SceneObject* Instantiate(const std::shared_ptr<ObjectTemplate>& tmpl, Transform* parent) {
  if (!tmpl) {
    LogError("instantiate: no template");
    return nullptr;
  }
  std::string error;
  SceneObject* o = SceneLoader::Instantiate(*tmpl, parent, &error);
  if (!o) ReportCopyFailure(error);
  return o;
}

SceneObject* Instantiate(const std::shared_ptr<ObjectTemplate>& tmpl, Vector3 position, Quaternion rotation,
                         Transform* parent) {
  if (!tmpl) {
    LogError("instantiate: no template");
    return nullptr;
  }
  if (SceneObject* ready = TakePreparedCopy(*tmpl, parent, &position, &rotation)) {
    CurrentWorld().Awaken(ready);
    return ready;
  }
  LoadContext ctx(tmpl->file());
  SceneObject* root = BuildCopy(*tmpl, parent, ctx);
  if (!root) {
    ReportCopyFailure(ctx.error());
    return nullptr;
  }
  // Placed before its hooks run, so onCreate sees where it stands.
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  CurrentWorld().Awaken(root);
  return root;
}

void PrepareCopies(const std::shared_ptr<ObjectTemplate>& tmpl, int count) {
  if (tmpl) SceneLoader::PrepareCopies(tmpl, count);
}

void SceneLoader::Awaken(const std::vector<SceneObject*>& roots) { CurrentWorld().Awaken(roots); }

}  // namespace fl
