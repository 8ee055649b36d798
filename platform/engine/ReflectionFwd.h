#pragma once
// What a header needs to say that its type reflects itself, without json:
// the Reflector name for `static void Reflect(Reflector<T>& r)`, the handler
// lists a control holds, and the named-enum codec declared next to an enum.
// A .cpp that registers fields includes platform/engine/Reflection.h.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Asset.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace fl {

using Json = nlohmann::json;
class LoadContext;
struct TypeInfo;
struct MethodInfo;

template <class T>
class Reflector;

template <class T, class = void>
struct Codec;

// ---- handler bindings ----

// The listeners of a control (a button's clicks, a slider's changes): those
// bound in the scene file, then those added from code.
class HandlerList {
 public:
  struct Binding {
    Ref<Component> target;
    const TypeInfo* type = nullptr;
    const MethodInfo* method = nullptr;
    Value arg;
    bool hasArg = false;
  };
  void AddListener(std::function<void(const Value&)> fn, const void* owner = nullptr) {
    runtime_.push_back({owner, std::move(fn)});
  }
  void AddListener(std::function<void()> fn, const void* owner = nullptr) {
    runtime_.push_back({owner, [f = std::move(fn)](const Value&) { f(); }});
  }
  void RemoveListeners(const void* owner);
  void RemoveAllListeners() { runtime_.clear(); }
  void AddBinding(Binding b) { bindings_.push_back(std::move(b)); }
  void ClearBindings() { bindings_.clear(); }
  const std::vector<Binding>& Bindings() const { return bindings_; }
  size_t ListenerCount() const { return bindings_.size() + runtime_.size(); }
  // Bound handlers take their own argument when the file gives one, else
  // `dynamic`. `source` (the control) names a failing code-added handler.
  void Invoke(const Value& dynamic = {}, const Component* source = nullptr) const;

 private:
  struct Runtime {
    const void* owner;
    std::function<void(const Value&)> fn;
  };
  std::vector<Binding> bindings_;
  std::vector<Runtime> runtime_;
};

// Enums are named by word ("Sphere") or by number (1), and only the values
// they have are accepted: declare each reflected enum with
// FL_NAMED_ENUM_CODEC(Type, "First", "Second", ...) next to the type.
// Reads the index of the word in `names`, or the number itself when in range.
bool ReadNamedEnum(const Json& j, std::initializer_list<const char*> names, int* out, LoadContext& ctx);

#define FL_NAMED_ENUM_CODEC(E, ...)                                 \
  template <>                                                       \
  struct Codec<E> {                                                 \
    static bool Read(E& out, const Json& j, LoadContext& ctx) {     \
      int v = 0;                                                    \
      if (!::fl::ReadNamedEnum(j, {__VA_ARGS__}, &v, ctx)) return false; \
      out = static_cast<E>(v);                                      \
      return true;                                                  \
    }                                                               \
  };

}  // namespace fl
