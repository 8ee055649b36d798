#pragma once
// Multicast notifications. Listeners are dispatched by index so one may
// remove itself (or another) mid-dispatch; adding the same listener twice
// keeps one; removal is by identity (owner and member function). An owner
// that lives in a scene is held by handle: once it is destroyed its
// listeners are silent and gone, even if it never removed them.
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/GuardedCall.h"
#include "platform/engine/Object.h"

namespace fl {

struct EventArgs {
  static const EventArgs& Empty() {
    static const EventArgs e;
    return e;
  }
};

// Args is EventArgs for the game's own notifications; a type of arguments
// of its own (derived from EventArgs or not) is allowed where one is needed.
template <class Sender, class Args = EventArgs>
class Event {
 public:
  using Handler = std::function<void(Sender, const Args&)>;

  template <class T>
  void Add(T* owner, void (T::*method)(Sender, const Args&)) {
    Key key = MakeKey(owner, method);
    if (Find(key)) return;
    // Called through the key it is found by, not a function object: a
    // soldier joining a fight adds listeners, and a frame should not
    // allocate for each.
    Listener l(key, nullptr);
    l.call = &CallMember<T>;
    if constexpr (std::is_base_of_v<Object, T>) {
      l.guarded = true;
      l.guard = static_cast<Object*>(owner);
    }
    // Listeners added during a dispatch wait for the next one; they are kept
    // aside so the list being walked never moves.
    (dispatchDepth_ > 0 ? added_ : listeners_).push_back(std::move(l));
  }

  template <class T>
  void Remove(T* owner, void (T::*method)(Sender, const Args&)) {
    if (Listener* l = Find(MakeKey(owner, method))) l->live = false;
    Compact();
  }

  // A listener that is not a member function, removed with RemoveAll(owner).
  void AddListener(const void* owner, Handler handler) {
    Listener l(Key{owner, {}}, std::move(handler));
    (dispatchDepth_ > 0 ? added_ : listeners_).push_back(std::move(l));
  }
  // Every listener of `owner`, member functions included.
  void RemoveAll(const void* owner) {
    for (auto* list : {&listeners_, &added_})
      for (auto& l : *list)
        if (l.key.owner == owner) l.live = false;
    Compact();
  }
  void Clear() {
    for (auto* list : {&listeners_, &added_})
      for (auto& l : *list) l.live = false;
    Compact();
  }

  bool HasListeners() const {
    for (const auto* list : {&listeners_, &added_})
      for (const auto& l : *list)
        if (l.Alive()) return true;
    return false;
  }
  size_t ListenerCount() const {
    size_t n = 0;
    for (const auto* list : {&listeners_, &added_})
      for (const auto& l : *list) n += l.Alive() ? 1 : 0;
    return n;
  }

  void Invoke(Sender sender, const Args& args = DefaultArgs()) {
    ++dispatchDepth_;
    // The list does not change shape while any dispatch of it runs (adds go
    // to added_, removals only mark), so references into it stay valid.
    const size_t count = listeners_.size();
    // Each listener is a game call of its own: one that fails leaves the
    // others to hear it (and the count above to be undone).
    for (size_t i = 0; i < count; ++i)
      if (listeners_[i].Alive()) {
        Listener& l = listeners_[i];
        try {
          if (l.call) l.call(l.key, sender, args);
          else l.handler(sender, args);
        } catch (const std::exception& e) {
          ReportFailedCall(l.guard.get(), GameCall::Listener, {}, e.what());
        } catch (...) {
          ReportFailedCall(l.guard.get(), GameCall::Listener, {}, "an unknown error");
        }
      }
    --dispatchDepth_;
    Compact();
  }
  void operator()(Sender sender, const Args& args = DefaultArgs()) { Invoke(sender, args); }

 private:
  struct Key {
    const void* owner = nullptr;
    unsigned char method[sizeof(void (Event::*)()) * 2] = {};
    bool operator==(const Key& o) const { return owner == o.owner && std::memcmp(method, o.method, sizeof(method)) == 0; }
  };
  struct Listener {
    Listener(Key k, Handler h) : key(k), handler(std::move(h)) {}
    Key key;
    Handler handler;
    // A member function of the key's owner (the key holds which), or null
    // for `handler`.
    void (*call)(const Key&, Sender, const Args&) = nullptr;
    bool live = true;
    // Set for owners that live in a scene; the handler reaches its owner
    // only while the handle still does.
    bool guarded = false;
    Ref<Object> guard;
    bool Alive() const { return live && (!guarded || guard); }
  };

  static const Args& DefaultArgs() {
    static const Args a{};
    return a;
  }

  template <class T>
  static void CallMember(const Key& key, Sender sender, const Args& args) {
    void (T::*method)(Sender, const Args&);
    std::memcpy(&method, key.method, sizeof(method));
    (static_cast<T*>(const_cast<void*>(key.owner))->*method)(sender, args);
  }

  template <class T, class M>
  static Key MakeKey(T* owner, M method) {
    static_assert(sizeof(M) <= sizeof(Key{}.method));
    Key k;
    k.owner = owner;
    std::memcpy(k.method, &method, sizeof(M));
    return k;
  }
  Listener* Find(const Key& key) {
    for (auto* list : {&listeners_, &added_})
      for (auto& l : *list)
        if (l.Alive() && l.key == key) return &l;
    return nullptr;
  }
  void Compact() {
    if (dispatchDepth_ > 0) return;
    // A new owner may come to live at a destroyed one's address: its
    // listeners must not be taken for the old owner's.
    std::erase_if(listeners_, [](const Listener& l) { return !l.Alive(); });
    for (auto& l : added_)
      if (l.Alive()) listeners_.push_back(std::move(l));
    added_.clear();
  }

  std::vector<Listener> listeners_;
  std::vector<Listener> added_;
  int dispatchDepth_ = 0;
};

}  // namespace fl
