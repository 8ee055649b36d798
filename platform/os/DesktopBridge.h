#pragma once
// The bridge on a desktop (and in headless runs): a small model of the few
// classes of the phone's interface that the game uses, enough to carry out
// a share request. Starting a share (an ACTION_SEND request, usually
// wrapped in a chooser) copies its text to the clipboard and logs
//
//   share: type=<content type> title=<chooser title> text=<message>
//
// with " image=<address>" before the text for a request that carries a
// stream. Everything asked of it is written to a journal, so tests can see
// the calls a request was built with.
//
// Known: android.content.Intent (its action, type and extra constants;
// setAction, setType, putExtra, getAction, getType, getStringExtra; static
// createChooser), android.net.Uri (static parse, toString), the engine
// player's static currentActivity and the activity's startActivity.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/os/NativeBridge.h"

namespace fl {

class DesktopBridge : public NativeBridge {
 public:
  static constexpr const char* kIntentClass = "android.content.Intent";
  static constexpr const char* kUriClass = "android.net.Uri";
  static constexpr const char* kActivityClass = "android.app.Activity";
  static constexpr const char* kActionSend = "android.intent.action.SEND";
  static constexpr const char* kActionChooser = "android.intent.action.CHOOSER";
  static constexpr const char* kExtraText = "android.intent.extra.TEXT";
  static constexpr const char* kExtraStream = "android.intent.extra.STREAM";
  static constexpr const char* kExtraTitle = "android.intent.extra.TITLE";
  static constexpr const char* kExtraIntent = "android.intent.extra.INTENT";

  // `copyToClipboard` receives the text of every share carried out.
  explicit DesktopBridge(std::function<void(const std::string&)> copyToClipboard = {});

  NativeHandle FindClass(const std::string& className) override;
  NativeHandle NewObject(NativeHandle cls) override;
  NativeValue GetStaticField(NativeHandle cls, const std::string& field) override;
  NativeValue CallMethod(NativeHandle object, const std::string& method,
                         const std::vector<NativeValue>& args) override;
  NativeValue CallStaticMethod(NativeHandle cls, const std::string& method,
                               const std::vector<NativeValue>& args) override;

  // One line per call, with its result:
  //   FindClass android.content.Intent -> @1
  //   NewObject @1 -> @2
  //   GetStaticField @1 ACTION_SEND -> "android.intent.action.SEND"
  //   CallMethod @2 setAction("android.intent.action.SEND") -> @2
  //   CallStaticMethod @1 createChooser(@2, "Share via...") -> @4
  const std::vector<std::string>& Journal() const { return journal_; }
  void ClearJournal() { journal_.clear(); }

  // Every share carried out, in order.
  struct Share {
    std::string type, title, text, image;
  };
  const std::vector<Share>& Shares() const { return shares_; }

 private:
  struct Entity {
    std::string className;
    bool isClass = false;
    // Intent
    std::string action, type;
    std::map<std::string, NativeValue> extras;
    // Uri
    std::string address;
  };

  NativeHandle Make(Entity entity);
  Entity* Lookup(NativeHandle h);
  NativeValue Invoke(Entity* self, NativeHandle handle, const std::string& method,
                     const std::vector<NativeValue>& args);
  NativeValue InvokeStatic(const std::string& className, const std::string& method,
                           const std::vector<NativeValue>& args);
  void StartActivity(NativeHandle request);
  void Note(std::string line) { journal_.push_back(std::move(line)); }

  std::function<void(const std::string&)> copyToClipboard_;
  std::map<uint64_t, Entity> entities_;
  std::map<std::string, NativeHandle> classes_;
  NativeHandle activity_;
  uint64_t nextId_ = 1;
  std::vector<std::string> journal_;
  std::vector<Share> shares_;
};

}  // namespace fl
