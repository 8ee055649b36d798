#pragma once
// The bridge to the phone operating system's own programming interface:
// class handles by name, objects made with no arguments, static fields and
// method calls, all by the names of the system's published interface. The
// game builds requests of the system through it (the share sheet) without
// knowing which platform carries them out.
//
// Calls report nothing back to the game beyond their values: a class,
// field or method the platform does not know yields null, never an error.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace fl {

// A class or an object on the other side of the bridge; 0 is none.
struct NativeHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const NativeHandle&) const = default;
};

// What crosses the bridge: nothing, a flag, a number, a text or a handle.
using NativeValue = std::variant<std::monostate, bool, int64_t, std::string, NativeHandle>;

// `value` as a journal or a log would write it: null, true, 42, "text"
// (quotes and control characters escaped), @7.
std::string DescribeNativeValue(const NativeValue& value);

class NativeBridge {
 public:
  // The class of the engine's player that holds the game's current activity
  // in its static field kCurrentActivityField.
  static constexpr const char* kEnginePlayerClass = "org.forwardline.engine.GamePlayer";
  static constexpr const char* kCurrentActivityField = "currentActivity";

  virtual ~NativeBridge() = default;

  virtual NativeHandle FindClass(const std::string& className) = 0;
  // A new object of the class, made with no arguments.
  virtual NativeHandle NewObject(NativeHandle cls) = 0;
  virtual NativeValue GetStaticField(NativeHandle cls, const std::string& field) = 0;
  virtual NativeValue CallMethod(NativeHandle object, const std::string& method,
                                 const std::vector<NativeValue>& args) = 0;
  virtual NativeValue CallStaticMethod(NativeHandle cls, const std::string& method,
                                       const std::vector<NativeValue>& args) = 0;
};

}  // namespace fl
