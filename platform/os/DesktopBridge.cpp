/*
 * Answers the game's calls on phone classes and objects from a table of entities, which the game
 * knows only by their handles. Classes come from FindClass, objects from NewObject, the static
 * factories or the current activity field, and the call methods look a handle up before acting on
 * it. What they do not recognise gets an empty value rather than an error. The request with an
 * outside effect is a share: calling startActivity on the activity leads to StartActivity, which
 * copies the text, logs it and records it in shares_.
 */
#include "platform/os/DesktopBridge.h"

#include <cstdio>

#include "platform/engine/Log.h"

namespace fl {

// Quotes set a string apart from the other kinds: the text null prints as "null", an empty value
// as null without quotes. A false handle prints as null too.
std::string DescribeNativeValue(const NativeValue& value) {
  struct Describe {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t n) const { return std::to_string(n); }
    std::string operator()(NativeHandle h) const { return h ? "@" + std::to_string(h.id) : "null"; }
    std::string operator()(const std::string& s) const {
      std::string out = "\"";
      // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, are not taken for negative numbers
      // and escaped as control characters.
      for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += static_cast<char>(c);
        } else if (c == '\n') {
          out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
          // Holds a result such as \x1F: four characters and the terminator.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
      }
      return out + "\"";
    }
  };
  return std::visit(Describe{}, value);
}

namespace {

std::string DescribeArgs(const std::vector<NativeValue>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + DescribeNativeValue(args[i]);
  return out;
}

const std::string* AsString(const NativeValue& v) { return std::get_if<std::string>(&v); }

// The static fields of the request class that the game may read.
const std::map<std::string, std::string>& IntentConstants() {
  // Built on the first call and shared after that; a field not listed here reads as an empty
  // value.
  static const std::map<std::string, std::string> constants = {
      {"ACTION_SEND", DesktopBridge::kActionSend},     {"ACTION_CHOOSER", DesktopBridge::kActionChooser},
      {"EXTRA_TEXT", DesktopBridge::kExtraText},       {"EXTRA_STREAM", DesktopBridge::kExtraStream},
      {"EXTRA_TITLE", DesktopBridge::kExtraTitle},     {"EXTRA_INTENT", DesktopBridge::kExtraIntent},
      {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
  };
  return constants;
}

bool IsKnownClass(const std::string& name) {
  return name == DesktopBridge::kIntentClass || name == DesktopBridge::kUriClass ||
         name == DesktopBridge::kActivityClass || name == NativeBridge::kEnginePlayerClass;
}

}  // namespace

DesktopBridge::DesktopBridge(std::function<void(const std::string&)> copyToClipboard)
    : copyToClipboard_(std::move(copyToClipboard)) {}

// Ids only count up and nothing here erases an entity, so a handle keeps its meaning for the life
// of the bridge.
NativeHandle DesktopBridge::Make(Entity entity) {
  NativeHandle h{nextId_++};
  entities_.emplace(h.id, std::move(entity));
  return h;
}

// Null for an id that was never issued. The callers here are finished with the pointer before they
// call Make, which inserts into the same table; keep to that order.
DesktopBridge::Entity* DesktopBridge::Lookup(NativeHandle h) {
  auto it = entities_.find(h.id);
  return it == entities_.end() ? nullptr : &it->second;
}

// A known class is made once and cached, so asking again gives the same handle; an unknown one is
// not cached and answers a default handle.
NativeHandle DesktopBridge::FindClass(const std::string& className) {
  NativeHandle h;
  if (auto it = classes_.find(className); it != classes_.end()) {
    h = it->second;
  } else if (IsKnownClass(className)) {
    Entity cls;
    cls.className = className;
    cls.isClass = true;
    h = Make(std::move(cls));
    classes_[className] = h;
  }
  Note("FindClass " + className + " -> " + DescribeNativeValue(h));
  return h;
}

NativeHandle DesktopBridge::NewObject(NativeHandle cls) {
  NativeHandle h;
  Entity* c = Lookup(cls);
  // Only a request can be made from nothing; the others come from factories.
  if (c && c->isClass && c->className == kIntentClass) {
    Entity object;
    object.className = kIntentClass;
    h = Make(std::move(object));
  }
  Note("NewObject " + DescribeNativeValue(cls) + " -> " + DescribeNativeValue(h));
  return h;
}

NativeValue DesktopBridge::GetStaticField(NativeHandle cls, const std::string& field) {
  NativeValue result;
  if (Entity* c = Lookup(cls); c && c->isClass) {
    if (c->className == kIntentClass) {
      if (auto it = IntentConstants().find(field); it != IntentConstants().end()) result = it->second;
    } else if (c->className == kEnginePlayerClass && field == kCurrentActivityField) {
      // Made on the first read and kept, so the game sees one activity however often it asks.
      if (!activity_) {
        Entity activity;
        activity.className = kActivityClass;
        activity_ = Make(std::move(activity));
      }
      result = activity_;
    }
  }
  Note("GetStaticField " + DescribeNativeValue(cls) + " " + field + " -> " + DescribeNativeValue(result));
  return result;
}

NativeValue DesktopBridge::CallMethod(NativeHandle object, const std::string& method,
                                      const std::vector<NativeValue>& args) {
  Entity* self = Lookup(object);
  // Instance methods are refused on a class handle. startActivity has no case in Invoke, so its
  // result is empty and its effect comes further down.
  NativeValue result = self && !self->isClass ? Invoke(self, object, method, args) : NativeValue{};
  Note("CallMethod " + DescribeNativeValue(object) + " " + method + "(" + DescribeArgs(args) + ") -> " +
       DescribeNativeValue(result));
  // Carried out after its line, so the journal reads in the order of events.
  if (self && self->className == kActivityClass && method == "startActivity" && args.size() == 1)
    if (const NativeHandle* request = std::get_if<NativeHandle>(&args[0])) StartActivity(*request);
  return result;
}

NativeValue DesktopBridge::CallStaticMethod(NativeHandle cls, const std::string& method,
                                            const std::vector<NativeValue>& args) {
  Entity* c = Lookup(cls);
  NativeValue result = c && c->isClass ? InvokeStatic(c->className, method, args) : NativeValue{};
  Note("CallStaticMethod " + DescribeNativeValue(cls) + " " + method + "(" + DescribeArgs(args) + ") -> " +
       DescribeNativeValue(result));
  return result;
}

// Expects self to be an existing instance, as CallMethod has checked. Name, argument count and
// argument types must all fit; otherwise the answer is empty and nothing changes.
NativeValue DesktopBridge::Invoke(Entity* self, NativeHandle handle, const std::string& method,
                                  const std::vector<NativeValue>& args) {
  if (self->className == kIntentClass) {
    // The setters answer the request itself, as the phone's do.
    if (method == "setAction" && args.size() == 1 && AsString(args[0])) {
      self->action = *AsString(args[0]);
      return handle;
    }
    if (method == "setType" && args.size() == 1 && AsString(args[0])) {
      self->type = *AsString(args[0]);
      return handle;
    }
    if (method == "putExtra" && args.size() == 2 && AsString(args[0])) {
      // The value is kept as it came, so an extra may hold a handle, which StartActivity follows
      // only when the request is started.
      self->extras[*AsString(args[0])] = args[1];
      return handle;
    }
    if (method == "getAction" && args.empty()) return self->action;
    if (method == "getType" && args.empty()) return self->type;
    if (method == "getStringExtra" && args.size() == 1 && AsString(args[0])) {
      auto it = self->extras.find(*AsString(args[0]));
      // An extra of another kind falls through to the empty value, so a stream stored as a handle
      // cannot be read as a string.
      if (it != self->extras.end() && AsString(it->second)) return it->second;
    }
    return {};
  }
  if (self->className == kUriClass && method == "toString" && args.empty()) return self->address;
  return {};
}

NativeValue DesktopBridge::InvokeStatic(const std::string& className, const std::string& method,
                                        const std::vector<NativeValue>& args) {
  if (className == kUriClass && method == "parse" && args.size() == 1 && AsString(args[0])) {
    Entity uri;
    uri.className = kUriClass;
    uri.address = *AsString(args[0]);
    return Make(std::move(uri));
  }
  if (className == kIntentClass && method == "createChooser" && args.size() == 2 &&
      std::holds_alternative<NativeHandle>(args[0])) {
    Entity chooser;
    chooser.className = kIntentClass;
    chooser.action = kActionChooser;
    // The chooser keeps a handle to the inner request, not a copy, so changes made to that request
    // before the start still count.
    chooser.extras[kExtraIntent] = args[0];
    chooser.extras[kExtraTitle] = args[1];
    return Make(std::move(chooser));
  }
  return {};
}

// Accepts a send request directly or wrapped in a chooser. If @5 is a chooser whose intent extra
// is @4, send becomes the entity of @4 and the title comes from @5; a direct request has an empty
// title.
void DesktopBridge::StartActivity(NativeHandle request) {
  Entity* start = Lookup(request);
  if (!start || start->className != kIntentClass) return;
  std::string title;
  Entity* send = start;
  if (start->action == kActionChooser) {
    auto target = start->extras.find(kExtraIntent);
    const NativeHandle* h = target == start->extras.end() ? nullptr : std::get_if<NativeHandle>(&target->second);
    send = h ? Lookup(*h) : nullptr;
    if (auto t = start->extras.find(kExtraTitle); t != start->extras.end() && AsString(t->second))
      title = *AsString(t->second);
  }
  // Nothing else can be started from the game on a desktop; like a phone
  // with no application for the request, it silently does nothing.
  if (!send || send->className != kIntentClass || send->action != kActionSend) return;

  Share share;
  share.type = send->type;
  share.title = title;
  if (auto t = send->extras.find(kExtraText); t != send->extras.end() && AsString(t->second)) share.text = *AsString(t->second);
  if (auto s = send->extras.find(kExtraStream); s != send->extras.end()) {
    // The stream may be a parsed address or a plain string; anything else leaves the image empty.
    if (const NativeHandle* h = std::get_if<NativeHandle>(&s->second)) {
      if (Entity* uri = Lookup(*h); uri && uri->className == kUriClass) share.image = uri->address;
    } else if (AsString(s->second)) {
      share.image = *AsString(s->second);
    }
  }
  if (copyToClipboard_) copyToClipboard_(share.text);
  std::string line = "share: type=" + share.type + " title=" + share.title;
  if (!share.image.empty()) line += " image=" + share.image;
  line += " text=" + share.text;
  LogInfo(line);
  // Moved last, because the clipboard call and the log line still read it.
  shares_.push_back(std::move(share));
}

}  // namespace fl
