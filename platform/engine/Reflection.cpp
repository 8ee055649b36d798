/*
 * Keeps the table of reflected types and uses it to turn JSON values into component fields,
 * references and handler bindings. A load goes through a LoadContext: readers push a scope for
 * each key or index they enter, so that a failure can name its place, and they return false as
 * soon as one value is refused. References to objects are looked up by path through ResolvePath,
 * and handler bindings put that off in deferred fixups until RunFixups is called. At run time
 * HandlerList::Invoke calls the methods those bindings found, followed by the listeners added from
 * code.
 */
#include "platform/engine/Reflection.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/GuardedCall.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace fl {

// ---- registry ----

TypeRegistry& TypeRegistry::Get() {
  // Built on the first call, so a type registered during static initialisation finds the registry
  // ready whichever source file is initialised first.
  static TypeRegistry r;
  return r;
}

// Takes ownership and returns a reference that stays good while the registry keeps the entry,
// since the TypeInfo itself never moves. A second type of the same name replaces the first in the
// name look-up, though both stay in the list.
TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  TypeInfo* raw = info.get();
  byName_[raw->name] = raw;
  byType_[raw->type] = raw;
  types_.push_back(std::move(info));
  return *raw;
}

// Fills in a type's fields and methods the first time they are needed. Callers hold const
// pointers, hence the cast: the description is completed in place rather than copied.
void TypeRegistry::EnsureReflected(const TypeInfo& info) {
  auto& i = const_cast<TypeInfo&>(info);
  if (i.reflected) return;
  // Set before the call, so a look-up of the same type from inside its own reflect function
  // returns at once instead of recursing without end.
  i.reflected = true;
  if (i.reflect) i.reflect(i);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  if (it == byName_.end()) return nullptr;
  EnsureReflected(*it->second);
  return it->second;
}

// Matches the exact type only: a class that was not registered is not found under its registered
// base.
const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  if (it == byType_.end()) return nullptr;
  EnsureReflected(*it->second);
  return it->second;
}

const TypeInfo* TypeRegistry::FindByObject(const Component* c) const {
  // For a polymorphic class typeid of the dereferenced pointer gives the object's dynamic type, so
  // a base pointer still finds the derived type's entry. The null test comes first because typeid
  // throws on a null pointer.
  return c ? Find(std::type_index(typeid(*c))) : nullptr;
}

const TypeInfo* TypeRegistry::FindByAsset(const Asset* a) const {
  return a ? Find(std::type_index(typeid(*a))) : nullptr;
}

// Lists types in the order they were added and does not reflect them; fields and methods may still
// be empty until Find, FindField or FindMethod has been called for the type.
std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

// Reflects the type first, so it also works on a TypeInfo that came from All. The pointer returned
// points into the fields vector and lasts only while that is not changed.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  TypeRegistry::EnsureReflected(*this);
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
  TypeRegistry::EnsureReflected(*this);
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

// The part after the last slash: "Models/Ship" gives "Ship", and a path with no slash is returned
// whole. It is a view into path_, so it must not outlive the asset or a change of its path.
std::string_view Asset::assetNameView() const {
  const std::string_view path = path_;
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const TypeInfo* Asset::Type() const { return TypeRegistry::Get().FindByAsset(this); }

// ---- handler lists ----

void HandlerList::RemoveListeners(const void* owner) {
  // Only listeners added from code have an owner; bindings read from data stay. Owners are
  // compared by address and never dereferenced.
  std::erase_if(runtime_, [owner](const Runtime& r) { return r.owner == owner; });
}

void HandlerList::Invoke(const Value& dynamic, const Component* source) const {
  // Copies: a handler may change the list (or destroy the control).
  auto bindings = bindings_;
  auto runtime = runtime_;
  // Each handler is a game call of its own: one that fails leaves the
  // others, and the frame, to go on.
  for (const Binding& b : bindings) {
    // Read again for each binding, because an earlier handler in this same loop may have destroyed
    // the target. A binding whose target was never resolved is skipped here too.
    Component* c = b.target.get();
    if (!c || !b.method) continue;
    // The method expects a pointer to the type it was bound on, which may be a base of the
    // component's own type; the cast supplies that pointer, or null if the component is not of
    // that type.
    void* self = b.type->castComponent(c);
    if (!self) continue;
    // An argument written in the data takes precedence over the value the control sends with the
    // event.
    GuardedCall(c, GameCall::Handler, b.method->name, [&] { b.method->call(self, b.hasArg ? b.arg : dynamic); });
  }
  // These run after all the bindings. A listener added by a handler during this call is not in the
  // copy, so it is first called by the next Invoke.
  for (const Runtime& r : runtime) GuardedCall(source, GameCall::Handler, "handler", [&] { r.fn(dynamic); });
}

// ---- context ----

std::string LoadContext::Pointer() const {
  // Asked for every field a load reads (kept for a fault found later):
  // made at its length, names without '~' or '/' copied whole.
  const Frame& f = frames_.back();
  // Only the first `depth` segments belong to the current place; entries past it in the vector are
  // not part of the pointer.
  const auto segments = f.segments.begin(), end = segments + static_cast<std::ptrdiff_t>(f.depth);
  // One extra character per segment for its slash. Escapes are not counted, so a name that needs
  // them may make the string grow once more.
  size_t length = f.base.size();
  for (auto it = segments; it != end; ++it) length += it->size() + 1;
  std::string p;
  p.reserve(length);
  p += f.base;
  for (auto it = segments; it != end; ++it) {
    const std::string& seg = *it;
    p += '/';
    // Looked for a letter at a time here: the library's find_first_of
    // searches its set of two for every letter of every segment.
    bool plain = true;
    for (char ch : seg) plain &= ch != '~' && ch != '/';
    if (plain) {
      p += seg;
      continue;
    }
    // Escaped one character at a time, so the '~' of an escape just written is not escaped again:
    // the segment "a/b~c" becomes "a~1b~0c".
    for (char ch : seg) {
      if (ch == '~') p += "~0";
      else if (ch == '/') p += "~1";
      else p += ch;
    }
  }
  return p;
}

// Returns false in every case, so a reader can end with `return ctx.Fail(...)`. The first message
// is kept and later ones are ignored, which leaves the innermost cause in place when callers fail
// in turn.
bool LoadContext::Fail(const std::string& message) {
  if (error_.empty()) error_ = file() + "#" + Pointer() + ": " + message;
  return false;
}

bool LoadContext::RunFixups() {
  // A fixup may add more (a reference inside a value resolved late).
  for (size_t i = 0; i < fixups_.size(); ++i) {
    // Copied out because a fixup that defers another can grow the list while this one is still
    // running.
    Fixup f = fixups_[i];
    // Puts back the file, pointer and template root the fixup was made under, so its errors name
    // the right place and its relative paths start from the right object.
    AtScope at(*this, f.file, f.pointer, f.relativeRoot);
    if (!f.fn(*this)) {
      fixups_.clear();
      return false;
    }
  }
  fixups_.clear();
  return true;
}

namespace {

// Empty parts and "." are dropped, so "/A//./B" gives "A" and "B", while ".." is kept as an
// ordinary name. The parts are views into `path`, which must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return parts;
}

// Follows names down from `from`, beginning with parts[start]; with no parts left it returns
// `from` itself. Where siblings share a name the first is followed, with no return to the others
// if the path fails further down.
SceneObject* Descend(SceneObject* from, const std::vector<std::string_view>& parts, size_t start) {
  Transform* t = &from->transform();
  for (size_t i = start; i < parts.size() && t; ++i) {
    Transform* next = nullptr;
    for (Transform* c : t->children())
      if (c->sceneObject().name() == parts[i]) {
        next = c;
        break;
      }
    t = next;
  }
  return t ? &t->sceneObject() : nullptr;
}

}  // namespace

SceneObject* LoadContext::ResolvePath(const std::string& path, std::string* why) const {
  bool absolute = !path.empty() && path[0] == '/';
  auto parts = SplitPath(path);
  // Inside a template a relative path is searched for there and nowhere else, and "." names the
  // template's root. With no template root, a relative path is treated like an absolute one.
  if (!absolute && relativeRoot()) {
    SceneObject* o = Descend(relativeRoot(), parts, 0);
    if (!o) *why = "no object at '" + path + "' in this template";
    return o;
  }
  // Recorded before the search, so it is set even when nothing is found.
  reachedOutside = true;
  if (parts.empty()) {
    *why = "empty object path";
    return nullptr;
  }
  // The scene being built first, then whatever is already loaded.
  if (sceneRoots)
    for (SceneObject* r : *sceneRoots)
      if (r->name() == parts[0])
        if (SceneObject* o = Descend(r, parts, 1)) return o;
  // Only parentless objects can match the first name, and those waiting to be destroyed are passed
  // over. If the rest of the path fails under one match, the next root of that name is tried.
  if (Engine* e = Engine::Current())
    for (auto& obj : e->world().objects)
      if (!obj->transform().parent() && !obj->IsDestroyPending() && obj->name() == parts[0])
        if (SceneObject* o = Descend(obj.get(), parts, 1)) return o;
  *why = "no object at '" + path + "'";
  return nullptr;
}

// ---- codecs ----

const char* JsonKindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a number";
  }
}

// Accepts an index or an exact, case-sensitive name; with three names, 0 to 2 are valid. A number
// with a fraction part, even 1.0, is not an integer to the JSON library and gets the list of names
// as its error.
bool ReadNamedEnum(const Json& j, std::initializer_list<const char*> names, int* out, LoadContext& ctx) {
  const int64_t count = static_cast<int64_t>(names.size());
  if (j.is_number_integer()) {
    // Compared wide, so a huge number cannot wrap into range.
    bool fits = j.is_number_unsigned() ? j.get<uint64_t>() < static_cast<uint64_t>(count)
                                       : j.get<int64_t>() >= 0 && j.get<int64_t>() < count;
    if (!fits) return ctx.Fail("expected a value from 0 to " + std::to_string(count - 1));
    *out = static_cast<int>(j.get<int64_t>());
    return true;
  }
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    int i = 0;
    for (const char* n : names) {
      if (s == n) {
        *out = i;
        return true;
      }
      ++i;
    }
  }
  std::string words;
  for (const char* n : names) words += (words.empty() ? "" : ", ") + std::string(n);
  return ctx.Fail("expected one of " + words);
}

// Six significant digits at most: 0.5 gives "0.5" and 1000000 gives "1e+06". Even the longest
// double in this form fits the buffer.
std::string FormatBound(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// `out` needs room for maxCount values. Elements past the array's length keep what the caller put
// there, which is how optional ones get defaults. On failure some may already be written, and
// `count` is not set.
bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, size_t* count, LoadContext& ctx) {
  auto expected = [&] {
    return minCount == maxCount ? "expected an array of " + std::to_string(minCount) + " numbers"
                                : "expected an array of " + std::to_string(minCount) + " to " +
                                      std::to_string(maxCount) + " numbers";
  };
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return ctx.Fail(expected());
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return ctx.Fail(expected());
    LoadContext::Scope si(ctx, std::to_string(i));
    if (!Codec<float>::Read(out[i], j[i], ctx)) return false;
  }
  *count = j.size();
  return true;
}

bool Codec<Color>::Read(Color& out, const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (s.size() != 7 && s.size() != 9) return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    if (s[0] != '#') return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    float c[4] = {0, 0, 0, 1};
    // Two digits per channel: "#ff8000" gives 1, 128/255 (about 0.5) and 0, with alpha left at 1.
    // The length check above guarantees that s[i + 1] exists.
    for (size_t i = 1, k = 0; i + 1 < s.size() + 1 && k < 4 && i < s.size(); i += 2, ++k) {
      int hi = hex(s[i]), lo = hex(s[i + 1]);
      if (hi < 0 || lo < 0) return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
      c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  float v[4] = {0, 0, 0, 1};
  size_t n;
  if (!ReadFloats(j, v, 3, 4, &n, ctx)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

bool ReadRefJson(const Json& j, LoadContext& ctx, std::string* path, std::string* component) {
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
    return ctx.Fail("expected a reference {\"ref\": \"/Object/Path\"}");
  // Unknown keys are refused, so a misspelt "component" is reported instead of quietly matching
  // any component.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "ref" && it.key() != "component") return ctx.Fail("unknown key '" + it.key() + "' in a reference");
  *path = j["ref"].get<std::string>();
  if (j.contains("component")) {
    if (!j["component"].is_string()) return ctx.Fail("expected a component type name");
    *component = j["component"].get<std::string>();
  }
  return true;
}

// Finds the first component on the object, in its component order, that is of the named type, if
// one is named, and that `accept` agrees to.
bool ResolveComponentRef(LoadContext& ctx, const std::string& path, const std::string& component,
                         const std::function<bool(Component*)>& accept, Component** out, const char* wanted) {
  std::string why;
  SceneObject* o = ctx.ResolvePath(path, &why);
  // In a dry run an absolute path that is not found counts as success with `*out` left untouched,
  // so callers must start it at null and test it afterwards. A relative path must resolve even
  // then.
  if (!o) return ctx.dryRun && !path.empty() && path[0] == '/' ? true : ctx.Fail(why);
  const TypeInfo* type = nullptr;
  if (!component.empty()) {
    type = TypeRegistry::Get().Find(component);
    if (!type || type->kind != TypeKind::Component) return ctx.Fail("unknown component type '" + component + "'");
  }
  for (auto& c : o->Components()) {
    if (type && !type->castComponent(c.get())) continue;
    if (!accept(c.get())) continue;
    *out = c.get();
    return true;
  }
  std::string what = !component.empty() ? component : wanted ? std::string(wanted) : "component of the wanted type";
  return ctx.Fail("object '" + path + "' has no " + what);
}

// Checks type, method and argument at once, but leaves the target to a fixup, since the object it
// names may not have been built yet.
bool Codec<HandlerList>::Read(HandlerList& out, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) return ctx.Fail("expected an array of handler bindings");
  out.ClearBindings();
  for (size_t i = 0; i < j.size(); ++i) {
    LoadContext::Scope s(ctx, std::to_string(i));
    const Json& b = j[i];
    if (!b.is_object()) return ctx.Fail("expected a binding {\"target\", \"component\", \"method\"}");
    for (auto it = b.begin(); it != b.end(); ++it)
      if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
        return ctx.Fail("unknown key '" + it.key() + "' in a binding");
    for (const char* k : {"target", "component", "method"})
      if (!b.contains(k) || !b[k].is_string()) return ctx.Fail(std::string("binding needs a string \"") + k + "\"");
    std::string target = b["target"].get<std::string>();
    std::string compName = b["component"].get<std::string>();
    std::string methodName = b["method"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(compName);
    if (!type || type->kind != TypeKind::Component) return ctx.Fail("unknown component type '" + compName + "'");
    const MethodInfo* method = type->FindMethod(methodName);
    if (!method) return ctx.Fail(compName + " has no bindable method '" + methodName + "'");
    HandlerList::Binding binding;
    binding.type = type;
    binding.method = method;
    // Without "arg" the binding keeps hasArg false and the method receives whatever value Invoke
    // is given.
    if (b.contains("arg")) {
      LoadContext::Scope sa(ctx, "arg");
      const Json& a = b["arg"];
      binding.hasArg = true;
      switch (method->arg) {
        case ArgKind::None: return ctx.Fail(methodName + " takes no argument");
        case ArgKind::Bool:
          if (!a.is_boolean()) return ctx.Fail("expected true or false");
          binding.arg = a.get<bool>();
          break;
        case ArgKind::Int: {
          int v = 0;
          if (!Codec<int>::Read(v, a, ctx)) return false;
          binding.arg = v;
          break;
        }
        case ArgKind::Float: {
          float v = 0;
          if (!Codec<float>::Read(v, a, ctx)) return false;
          binding.arg = v;
          break;
        }
        case ArgKind::String:
          if (!a.is_string()) return ctx.Fail("expected a string");
          binding.arg = a.get<std::string>();
          break;
        case ArgKind::Asset: {
          auto asset = ReadAssetJson(a, method->assetType, ctx);
          if (!asset) return false;
          if (method->acceptsAsset && !method->acceptsAsset(*asset))
            return ctx.Fail("asset '" + asset->assetPath() + "' is not of the type " + methodName + " takes");
          binding.arg = asset;
          break;
        }
      }
    }
    // The fixup remembers a position rather than a pointer to the binding, because adding later
    // bindings may move the earlier ones. The list itself must stay at the same address until the
    // fixups have run.
    size_t index = out.Bindings().size();
    out.AddBinding(binding);
    HandlerList* list = &out;
    ctx.Defer([list, index, target, compName](LoadContext& c) {
      Component* found = nullptr;
      const TypeInfo* t = TypeRegistry::Get().Find(compName);
      if (!ResolveComponentRef(c, target, compName, [](Component*) { return true; }, &found, compName.c_str()))
        return false;
      // Still null after a dry run that let a missing absolute path pass; the target then stays
      // empty.
      if (found) const_cast<HandlerList::Binding&>(list->Bindings()[index]).target = Ref<Component>(found);
      (void)t;
      return true;
    });
  }
  return true;
}

// Fields the JSON does not mention keep their present values. Reading stops at the first fault,
// with the fields before it already written to `self`.
bool ReadStructFields(void* self, const TypeInfo& info, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) return ctx.Fail("expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    LoadContext::Scope s(ctx, it.key());
    const FieldInfo* f = info.FindField(it.key());
    if (!f) return ctx.Fail("unknown field '" + it.key() + "'");
    if (!f->read(self, it.value(), ctx)) return false;
  }
  return true;
}

}  // namespace fl
