#pragma once
// Each component, asset or struct type registers the fields a scene file may
// set and the methods a control may call, once, next to the type:
//
//   static void Reflect(Reflector<LevelManager>& r) {
//     r.Field("enemyShootRange", &LevelManager::enemyShootRange);
//     r.Method("PauseBtn_OnClick", &LevelManager::PauseBtn_OnClick);
//   }
//   FL_REGISTER_COMPONENT(LevelManager)   // in the .cpp
//
// Fields start from the type's defaults; a file overrides them one by one.
// A field may carry the rules its value must keep, checked as it is read, so
// a value that would break the game is a load error at its place in the file:
//
//     r.Field("poolSize", &ObjectPooler::poolSize).Range(1, 500);
//     r.Field("planeTemplate", &AirForceManager::planeTemplate).Required();
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Asset.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class SceneObject;
class ObjectTemplate;

enum class TypeKind { Component, Asset, Struct };
enum class ArgKind { None, Bool, Int, Float, String, Asset };

struct FieldInfo {
  std::string name;
  // Reads the JSON value into the field of `self` (the registered type),
  // then checks the field's rules.
  std::function<bool(void* self, const Json& value, LoadContext& ctx)> read;
  // Every description that makes the object must give it a value (not null).
  bool required = false;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(void* self, const Value& arg)> call;
  // For an asset argument: whether an asset is of the type the method takes.
  std::function<bool(const Asset&)> acceptsAsset;
  std::type_index assetType = typeid(Asset);
};

struct TypeInfo {
  std::string name;
  TypeKind kind = TypeKind::Component;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> makeComponent;
  std::function<std::shared_ptr<Asset>()> makeAsset;
  // The object as a pointer to this type, or null if it is not one.
  std::function<void*(Component*)> castComponent;
  std::function<void*(Asset*)> castAsset;
  // Non-JSON assets (clips, pictures) load through their own loader.
  std::function<std::shared_ptr<Asset>(const std::string& path, std::string* error)> loader;
  // The same loader for a type whose files stand alone (a model): it reads
  // only `files`, so a scene load may run it on a worker thread ahead of
  // need. `fileExtension` says which references are its files (".glb").
  std::function<std::shared_ptr<Asset>(const AssetFiles& files, const std::string& path, std::string* error)>
      fileLoader;
  std::string fileExtension;

  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // Rules over the whole object, run once all its fields are read: false
  // with `why` set is a load error at the description that made it.
  std::vector<std::function<bool(const void* self, std::string* why)>> validators;
  std::function<void(TypeInfo&)> reflect;  // run once, on first use
  bool reflected = false;

  const FieldInfo* FindField(std::string_view n) const;
  const MethodInfo* FindMethod(std::string_view n) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  const TypeInfo* FindByObject(const Component* c) const;
  const TypeInfo* FindByAsset(const Asset* a) const;
  std::vector<const TypeInfo*> All() const;

  template <class T>
  bool RegisterComponent(const char* name);
  template <class T>
  bool RegisterAsset(const char* name);
  // An asset type with a loader of its own (no JSON file).
  template <class T>
  bool RegisterRawAsset(const char* name,
                        std::function<std::shared_ptr<Asset>(const std::string&, std::string*)> loader);
  // One whose loader reads nothing but its own files (<path><extension> and
  // what lies beside it) and may run on any thread.
  template <class T>
  bool RegisterFileAsset(
      const char* name, const char* extension,
      std::function<std::shared_ptr<Asset>(const AssetFiles&, const std::string&, std::string*)> loader);

  TypeInfo& Add(std::unique_ptr<TypeInfo> info);
  static void EnsureReflected(const TypeInfo& info);

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// ---- loading context ----

class LoadContext {
 public:
  explicit LoadContext(std::string file) { frames_.push_back({std::move(file), {}, {}, nullptr}); }

  const std::string& file() const { return frames_.back().file; }
  std::string Pointer() const;
  // Records the first error at the current location; always returns false.
  bool Fail(const std::string& message);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Keeps an error that already names its file (from a nested load).
  bool Propagate(const std::string& full) {
    if (error_.empty()) error_ = full;
    return false;
  }

  // One JSON pointer segment deeper.
  struct Scope {
    Scope(LoadContext& c, std::string_view seg) : ctx(c) { ctx.PushSegment(seg); }
    ~Scope() { --ctx.frames_.back().depth; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    LoadContext& ctx;
  };
  // Reading another file (a template); relative paths start at `root`.
  struct FileScope {
    FileScope(LoadContext& c, std::string file) : ctx(c) { ctx.frames_.push_back({std::move(file), {}, {}, nullptr}); }
    ~FileScope() { ctx.frames_.pop_back(); }
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;
    LoadContext& ctx;
  };
  // Back at a place read earlier: a file, a JSON pointer in it and the root
  // its relative paths start from (for reads done after the whole build).
  struct AtScope {
    AtScope(LoadContext& c, std::string file, std::string pointer, SceneObject* relativeRoot) : ctx(c) {
      ctx.frames_.push_back({std::move(file), std::move(pointer), {}, relativeRoot});
    }
    ~AtScope() { ctx.frames_.pop_back(); }
    AtScope(const AtScope&) = delete;
    AtScope& operator=(const AtScope&) = delete;
    LoadContext& ctx;
  };
  void SetRelativeRoot(SceneObject* root) { frames_.back().relativeRoot = root; }
  SceneObject* relativeRoot() const { return frames_.back().relativeRoot; }

  // Path resolution: "/A/B" from the scene's roots; "A/B" (or ".") from the
  // root of the template being built, or from the scene's roots in a scene.
  std::vector<SceneObject*>* sceneRoots = nullptr;
  bool dryRun = false;  // checking a template: paths into the scene are not checked
  // Some path was looked for among the scene's objects rather than inside
  // the copy being built: what it found may differ from one moment to the next.
  mutable bool reachedOutside = false;
  SceneObject* ResolvePath(const std::string& path, std::string* why) const;

  // Reference fixups run once every object of the load exists.
  void Defer(std::function<bool(LoadContext&)> fixup) {
    fixups_.push_back({file(), Pointer(), relativeRoot(), std::move(fixup)});
  }
  bool RunFixups();

  // Templates being expanded, outermost first (to refuse cycles).
  std::vector<std::string> templateStack;

 private:
  struct Frame {
    std::string file;
    std::string base;  // pointer of the frame's start within the file
    // The first `depth` are the pointer's; the rest keep their room for
    // the next scope at that depth (a load opens one for every field).
    std::vector<std::string> segments;
    SceneObject* relativeRoot;
    size_t depth = 0;
  };
  void PushSegment(std::string_view seg) {
    Frame& f = frames_.back();
    if (f.depth == f.segments.size()) f.segments.emplace_back(seg);
    else f.segments[f.depth].assign(seg.data(), seg.size());
    ++f.depth;
  }
  struct Fixup {
    std::string file;
    std::string pointer;
    SceneObject* relativeRoot;
    std::function<bool(LoadContext&)> fn;
  };
  std::vector<Frame> frames_;
  std::string error_;
  std::vector<Fixup> fixups_;
};

// ---- value codecs ----

const char* JsonKindName(const Json& j);

template <class T>
concept Reflectable = requires(Reflector<T>& r) { T::Reflect(r); };

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <>
struct Codec<bool> {
  static bool Read(bool& out, const Json& j, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.Fail("expected true or false");
    out = j.get<bool>();
    return true;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(T& out, const Json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) return ctx.Fail("expected an integer");
    // Compared as wide integers of their own sign, so no value wraps into range.
    bool fits = j.is_number_unsigned()
                    ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                    : j.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                          (std::is_unsigned_v<T> || j.get<int64_t>() <= static_cast<int64_t>(std::numeric_limits<T>::max()));
    if (!fits) return ctx.Fail("integer out of range");
    out = j.get<T>();
    return true;
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Read(T& out, const Json& j, LoadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a number");
    // A value past the type's range would read as infinity (or, for a float,
    // be undefined to convert at all).
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
      return ctx.Fail("number out of range");
    out = static_cast<T>(d);
    return true;
  }
};

template <>
struct Codec<std::string> {
  static bool Read(std::string& out, const Json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.Fail("expected a string");
    out = j.get<std::string>();
    return true;
  }
};

bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, size_t* count, LoadContext& ctx);

template <>
struct Codec<Vector2> {
  static bool Read(Vector2& out, const Json& j, LoadContext& ctx) {
    float v[2];
    size_t n;
    if (!ReadFloats(j, v, 2, 2, &n, ctx)) return false;
    out = {v[0], v[1]};
    return true;
  }
};

template <>
struct Codec<Vector3> {
  static bool Read(Vector3& out, const Json& j, LoadContext& ctx) {
    float v[3];
    size_t n;
    if (!ReadFloats(j, v, 3, 3, &n, ctx)) return false;
    out = {v[0], v[1], v[2]};
    return true;
  }
};

// Euler degrees [x, y, z].
template <>
struct Codec<Quaternion> {
  static bool Read(Quaternion& out, const Json& j, LoadContext& ctx) {
    float v[3];
    size_t n;
    if (!ReadFloats(j, v, 3, 3, &n, ctx)) return false;
    out = Quaternion::Euler(v[0], v[1], v[2]);
    return true;
  }
};

// [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<Color> {
  static bool Read(Color& out, const Json& j, LoadContext& ctx);
};

// {"ref": "/Path/To/Object"} or, for a component, optionally with
// "component": "TypeName"; null is an empty reference.
bool ReadRefJson(const Json& j, LoadContext& ctx, std::string* path, std::string* component);
bool ResolveComponentRef(LoadContext& ctx, const std::string& path, const std::string& component,
                         const std::function<bool(Component*)>& accept, Component** out, const char* wanted);

template <class T>
struct Codec<Ref<T>> {
  static bool Read(Ref<T>& out, const Json& j, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    std::string path, component;
    if (!ReadRefJson(j, ctx, &path, &component)) return false;
    Ref<T>* target = &out;
    ctx.Defer([target, path, component](LoadContext& c) {
      if constexpr (std::is_same_v<T, SceneObject>) {
        std::string why;
        SceneObject* o = c.ResolvePath(path, &why);
        if (!o) return c.dryRun && !path.empty() && path[0] == '/' ? true : c.Fail(why);
        *target = Ref<T>(o);
        return true;
      } else {
        Component* found = nullptr;
        const TypeInfo* wanted = TypeRegistry::Get().Find(std::type_index(typeid(T)));
        bool ok = ResolveComponentRef(
            c, path, component, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; }, &found,
            wanted ? wanted->name.c_str() : nullptr);
        if (ok && found) *target = Ref<T>(dynamic_cast<T*>(found));
        return ok;
      }
    });
    return true;
  }
};

// {"asset": "Data/Weapons/Rifle"} (or {"template": "Templates/X"}); null is none.
std::shared_ptr<Asset> ReadAssetJson(const Json& j, std::type_index wanted, LoadContext& ctx);
// A data file of another type than the reference wants: the file's own
// fault, named at its "type" with the place that wanted it. Returns false.
bool FailWrongAssetType(const Asset& asset, std::type_index wanted, LoadContext& ctx);

template <class T>
struct Codec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static bool Read(std::shared_ptr<T>& out, const Json& j, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    auto a = ReadAssetJson(j, typeid(T), ctx);
    if (!a) return false;
    out = std::dynamic_pointer_cast<T>(a);
    if (!out) return FailWrongAssetType(*a, typeid(T), ctx);
    return true;
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool Read(std::vector<T>& out, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) return ctx.Fail("expected an array");
    // Sized once: deferred references point into the elements.
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      LoadContext::Scope s(ctx, std::to_string(i));
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;  // std::vector<bool> hands out proxies, not references
        if (!Codec<bool>::Read(b, j[i], ctx)) return false;
        out[i] = b;
      } else {
        if (!Codec<T>::Read(out[i], j[i], ctx)) return false;
      }
    }
    return true;
  }
};

template <>
struct Codec<HandlerList> {
  static bool Read(HandlerList& out, const Json& j, LoadContext& ctx);
};

template <class T>
class Reflector;

bool ReadStructFields(void* self, const TypeInfo& info, const Json& j, LoadContext& ctx);

template <class T>
const TypeInfo& StructInfo();

template <class T>
struct Codec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Component, T> &&
                                 !std::is_base_of_v<Asset, T> && Reflectable<T>>> {
  static bool Read(T& out, const Json& j, LoadContext& ctx) { return ReadStructFields(&out, StructInfo<T>(), j, ctx); }
};

// ---- reflector ----

template <class V>
constexpr ArgKind ArgKindOf() {
  using D = std::decay_t<V>;
  if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
  else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
  else return ArgKind::Asset;
}

template <class V>
std::decay_t<V> ValueAs(const Value& v) {
  using D = std::decay_t<V>;
  if constexpr (std::is_same_v<D, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return false;
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    if (auto* i = std::get_if<int>(&v)) return static_cast<D>(*i);
    if (auto* f = std::get_if<float>(&v)) return static_cast<D>(static_cast<int>(*f));
    return D{};
  } else if constexpr (std::is_floating_point_v<D>) {
    if (auto* f = std::get_if<float>(&v)) return static_cast<D>(*f);
    if (auto* i = std::get_if<int>(&v)) return static_cast<D>(*i);
    return D{};
  } else if constexpr (std::is_same_v<D, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
  } else {
    if (auto* a = std::get_if<std::shared_ptr<Asset>>(&v))
      return std::dynamic_pointer_cast<typename D::element_type>(*a);
    return {};
  }
}

// How a rule names a bound in its message: 0.5, 12, 1e+06.
std::string FormatBound(double v);

// The rules of one reflected field, declared right after it.
template <class T, class F>
class FieldRule {
 public:
  FieldRule(TypeInfo& info, size_t index, F T::*member) : info_(info), index_(index), member_(member) {}

  // A number (or, for an array of numbers, each of them) from lo to hi.
  FieldRule& Range(double lo, double hi) {
    return Check(
        [lo, hi](const F& v) { return InRange(v, lo, hi); },
        "must be from " + FormatBound(lo) + " to " + FormatBound(hi));
  }
  FieldRule& Min(double lo) {
    return Check([lo](const F& v) { return InRange(v, lo, std::numeric_limits<double>::infinity()); },
                 "must be at least " + FormatBound(lo));
  }
  // An array (or string) of at most n elements.
  FieldRule& MaxCount(size_t n) {
    return Check([n](const F& v) { return v.size() <= n; }, "may hold at most " + std::to_string(n) + " entries");
  }
  // Any other rule: `ok` answers whether the value read is acceptable; the
  // message says what an acceptable one is.
  FieldRule& Check(std::function<bool(const F&)> ok, std::string message) {
    FieldInfo& f = info_.fields[index_];
    f.read = [prev = std::move(f.read), ok = std::move(ok), message = std::move(message), member = member_](
                 void* self, const Json& j, LoadContext& ctx) {
      if (!prev(self, j, ctx)) return false;
      if (!ok(static_cast<T*>(self)->*member)) return ctx.Fail(message);
      return true;
    };
    return *this;
  }
  // Every object or asset made from a file must be given a value, and not null.
  FieldRule& Required() {
    FieldInfo& f = info_.fields[index_];
    f.required = true;
    f.read = [prev = std::move(f.read)](void* self, const Json& j, LoadContext& ctx) {
      if (j.is_null()) return ctx.Fail("must be set; null is not allowed here");
      return prev(self, j, ctx);
    };
    return *this;
  }

 private:
  template <class V>
  static bool InRange(const V& v, double lo, double hi) {
    if constexpr (std::is_arithmetic_v<V>) {
      return static_cast<double>(v) >= lo && static_cast<double>(v) <= hi;
    } else if constexpr (IsVector<V>::value) {
      for (const auto& e : v)
        if (!InRange(e, lo, hi)) return false;
      return true;
    } else {
      static_assert(std::is_arithmetic_v<V>, "Range and Min take numbers or arrays of numbers");
      return false;
    }
  }

  TypeInfo& info_;
  size_t index_;
  F T::*member_;
};

template <class T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& info) : info_(info) {}

  template <class F>
  FieldRule<T, F> Field(const char* name, F T::*member) {
    info_.fields.push_back({name, [member](void* self, const Json& j, LoadContext& ctx) {
                              return Codec<F>::Read(static_cast<T*>(self)->*member, j, ctx);
                            }});
    return FieldRule<T, F>(info_, info_.fields.size() - 1, member);
  }

  // A rule that looks at more than one field, or at the game around the
  // object (the build list): checked once every field is read.
  Reflector& Validate(std::function<bool(const T&, std::string* why)> check) {
    info_.validators.push_back(
        [check = std::move(check)](const void* self, std::string* why) { return check(*static_cast<const T*>(self), why); });
    return *this;
  }

  Reflector& Method(const char* name, void (T::*fn)()) {
    MethodInfo m;
    m.name = name;
    m.call = [fn](void* self, const Value&) { (static_cast<T*>(self)->*fn)(); };
    info_.methods.push_back(std::move(m));
    return *this;
  }
  template <class A>
  Reflector& Method(const char* name, void (T::*fn)(A)) {
    MethodInfo m{name, ArgKindOf<A>(), [fn](void* self, const Value& v) { (static_cast<T*>(self)->*fn)(ValueAs<A>(v)); }, {}};
    if constexpr (ArgKindOf<A>() == ArgKind::Asset) {
      using Pointee = typename std::decay_t<A>::element_type;
      m.acceptsAsset = [](const Asset& a) { return dynamic_cast<const Pointee*>(&a) != nullptr; };
      m.assetType = typeid(Pointee);
    }
    info_.methods.push_back(std::move(m));
    return *this;
  }

  // Takes over the fields and methods of a registered base type.
  template <class B>
  Reflector& Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* base = TypeRegistry::Get().Find(std::type_index(typeid(B)));
    if (!base) return *this;
    TypeRegistry::EnsureReflected(*base);
    for (const FieldInfo& f : base->fields)
      info_.fields.push_back({f.name,
                              [read = f.read](void* self, const Json& j, LoadContext& ctx) {
                                return read(static_cast<B*>(static_cast<T*>(self)), j, ctx);
                              },
                              f.required});
    for (const auto& v : base->validators)
      info_.validators.push_back(
          [v](const void* self, std::string* why) { return v(static_cast<const B*>(static_cast<const T*>(self)), why); });
    for (const MethodInfo& m : base->methods)
      info_.methods.push_back({m.name, m.arg,
                               [call = m.call](void* self, const Value& v) {
                                 call(static_cast<B*>(static_cast<T*>(self)), v);
                               },
                               m.acceptsAsset, m.assetType});
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T>
void RunReflect(TypeInfo& info) {
  if constexpr (Reflectable<T>) {
    Reflector<T> r(info);
    T::Reflect(r);
  } else {
    (void)info;
  }
}

template <class T>
const TypeInfo& StructInfo() {
  static TypeInfo* info = [] {
    auto* i = new TypeInfo();
    i->kind = TypeKind::Struct;
    i->type = typeid(T);
    i->name = typeid(T).name();
    RunReflect<T>(*i);
    i->reflected = true;
    return i;
  }();
  return *info;
}

template <class T>
bool TypeRegistry::RegisterComponent(const char* name) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->kind = TypeKind::Component;
  info->type = typeid(T);
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    info->makeComponent = [] { return std::unique_ptr<Component>(new T()); };
  info->castComponent = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
  info->reflect = [](TypeInfo& i) { RunReflect<T>(i); };
  Add(std::move(info));
  return true;
}

template <class T>
bool TypeRegistry::RegisterAsset(const char* name) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->kind = TypeKind::Asset;
  info->type = typeid(T);
  if constexpr (!std::is_abstract_v<T>) info->makeAsset = [] { return std::shared_ptr<Asset>(new T()); };
  info->castAsset = [](Asset* a) -> void* { return dynamic_cast<T*>(a); };
  info->reflect = [](TypeInfo& i) { RunReflect<T>(i); };
  Add(std::move(info));
  return true;
}

template <class T>
bool TypeRegistry::RegisterRawAsset(const char* name,
                                    std::function<std::shared_ptr<Asset>(const std::string&, std::string*)> loader) {
  RegisterAsset<T>(name);
  const_cast<TypeInfo*>(Find(std::type_index(typeid(T))))->loader = std::move(loader);
  return true;
}

template <class T>
bool TypeRegistry::RegisterFileAsset(
    const char* name, const char* extension,
    std::function<std::shared_ptr<Asset>(const AssetFiles&, const std::string&, std::string*)> loader) {
  RegisterRawAsset<T>(name, [loader](const std::string& path, std::string* error) {
    return loader(Assets::Files(), path, error);
  });
  auto* info = const_cast<TypeInfo*>(Find(std::type_index(typeid(T))));
  info->fileLoader = std::move(loader);
  info->fileExtension = extension;
  return true;
}

#define FL_REGISTER_COMPONENT(T) \
  static const bool fl_registered_component_##T [[maybe_unused]] = ::fl::TypeRegistry::Get().RegisterComponent<T>(#T);
#define FL_REGISTER_ASSET(T) \
  static const bool fl_registered_asset_##T [[maybe_unused]] = ::fl::TypeRegistry::Get().RegisterAsset<T>(#T);

}  // namespace fl
