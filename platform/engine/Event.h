#pragma once
// Multicast notifications. Listeners are dispatched by index so one may
// remove itself (or another) mid-dispatch; adding the same listener twice
// keeps one; removal is by identity (owner and member function).
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace fl {

struct EventArgs {
  static const EventArgs& Empty() {
    static const EventArgs e;
    return e;
  }
};

template <class Sender>
class Event {
 public:
  using Handler = std::function<void(Sender, const EventArgs&)>;

  template <class T>
  void Add(T* owner, void (T::*method)(Sender, const EventArgs&)) {
    Key key = MakeKey(owner, method);
    for (const auto& l : listeners_)
      if (l.live && l.key == key) return;
    listeners_.push_back({key, [owner, method](Sender s, const EventArgs& e) { (owner->*method)(s, e); }, true});
  }

  template <class T>
  void Remove(T* owner, void (T::*method)(Sender, const EventArgs&)) {
    RemoveKey(MakeKey(owner, method));
  }

  // A listener that is not a member function, removed with RemoveAll(owner).
  void AddListener(const void* owner, Handler handler) {
    listeners_.push_back({Key{owner, {}}, std::move(handler), true});
  }
  void RemoveAll(const void* owner) {
    for (auto& l : listeners_)
      if (l.key.owner == owner) l.live = false;
    Compact();
  }

  bool HasListeners() const {
    for (const auto& l : listeners_)
      if (l.live) return true;
    return false;
  }

  void Invoke(Sender sender, const EventArgs& args = EventArgs::Empty()) {
    ++dispatchDepth_;
    // Listeners added during the dispatch wait for the next one.
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
      if (!listeners_[i].live) continue;
      Handler h = listeners_[i].handler;  // the vector may grow while it runs
      h(sender, args);
    }
    --dispatchDepth_;
    Compact();
  }
  void operator()(Sender sender, const EventArgs& args = EventArgs::Empty()) { Invoke(sender, args); }

 private:
  struct Key {
    const void* owner = nullptr;
    unsigned char method[sizeof(void (Event::*)())* 2] = {};
    bool operator==(const Key& o) const { return owner == o.owner && std::memcmp(method, o.method, sizeof(method)) == 0; }
  };
  struct Listener {
    Key key;
    Handler handler;
    bool live;
  };

  template <class T, class M>
  static Key MakeKey(T* owner, M method) {
    static_assert(sizeof(M) <= sizeof(Key{}.method));
    Key k;
    k.owner = owner;
    std::memcpy(k.method, &method, sizeof(M));
    return k;
  }
  void RemoveKey(const Key& key) {
    for (auto& l : listeners_)
      if (l.live && l.key == key) l.live = false;
    Compact();
  }
  void Compact() {
    if (dispatchDepth_ > 0) return;
    std::erase_if(listeners_, [](const Listener& l) { return !l.live; });
  }

  std::vector<Listener> listeners_;
  int dispatchDepth_ = 0;
};

}  // namespace fl
