/*
 * Carries out what the game asks of the system through replaceable hooks, with logging or a
 * refusal where none applies. An address is checked first, then logged, given to the open hook or
 * passed to a spawned program, whose process id is kept until it is reaped. A share made on the
 * default bridge comes back through CopyToClipboard, which can leave a notice for TakeNotice to
 * hand over once. Captures go to this object's hook or else to one shared by the process.
 */
#include "platform/os/OsServices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/os/DesktopBridge.h"

extern char** environ;

namespace fl {

namespace {

OsConfig ReadShippedConfig() {
  std::string error;
  OsConfig config = OsConfig::Read(Assets::Root() / "config.json", &error);
  // A broken config is a game file that does not load, like a broken scene.
  if (!error.empty()) {
    if (Engine* engine = Engine::Current()) engine->ReportFatal(error);
    else LogError(error);
  }
  return config;
}

OsServices::ScreenCaptureHook& DefaultCapture() {
  static OsServices::ScreenCaptureHook hook;
  return hook;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Quoted with its control characters escaped, so a refused address cannot
// forge log lines.
std::string Quoted(std::string_view s) { return DescribeNativeValue(std::string(s)); }

// A slash could lead out of the data folder, and an embedded NUL would cut the name short when it
// reaches a C interface.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

OsServices::OsServices() : OsServices(ReadShippedConfig()) {}

OsServices::OsServices(OsConfig config) : config_(std::move(config)) {
  // The lambda goes through clipboard_ at each share, so a hook set after construction still takes
  // effect.
  bridge_ = std::make_unique<DesktopBridge>([this](const std::string& text) { CopyToClipboard(text); });
}

OsServices::~OsServices() { ReapChildren(); }

OsServices& OsServices::Get() { return Engine::Get().System<OsServices>(); }

// ---- opening an address ----

bool OsServices::IsOpenableAddress(std::string_view address) const {
  if (address.empty() || address.size() > 8192) return false;
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return false;
  size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme = Lower(address.substr(0, colon));
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  std::string_view rest = address.substr(colon + 1);
  // Needs a character after the two slashes that is not a third: a rest of //h passes, while //
  // and ///x are refused.
  if (scheme == "http" || scheme == "https")
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
  return scheme == Lower(config_.storeScheme) && !rest.empty();
}

bool OsServices::OpenAddress(const std::string& address) {
  if (!IsOpenableAddress(address)) {
    LogWarning("open-address refused, not an http, https or " + config_.storeScheme + " address: " + Quoted(address));
    return false;
  }
  // This test comes before the hook, so with the browser switched off a set hook is not called
  // either.
  if (!systemBrowser_) {
    LogInfo("open-address: " + address);
    return true;
  }
  if (open_) return open_(address);
  return Spawn(address);
}

bool OsServices::Spawn(const std::string& address) {
#ifdef __EMSCRIPTEN__
  // A page starts no programs; the browser build opens through its hook.
  LogWarning("open-address: nothing here can open " + Quoted(address));
  return false;
#else
  ReapChildren();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The address is one argument of its own: nothing in it is ever read as
  // a command, an option or a second argument.
  std::string program = browserProgram_;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself rather than setting errno, hence strerror(rc)
  // below.
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    LogWarning("open-address: cannot start " + program + ": " + std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
#endif
}

void OsServices::ReapChildren() {
  // A result of 0 means still running, so the id stays for a later pass; ECHILD means there is no
  // such child left to wait for, so it is dropped.
  std::erase_if(children_, [](pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

std::string AddressBesidePage(std::string_view pageAddress, std::string_view file, std::string_view name,
                              std::string_view value) {
  // The query is cut first, as a slash inside it would mislead rfind: h/game/index.html?next=/a
  // leaves h/game/. With no slash at all, npos + 1 wraps to 0 and the prefix is empty.
  std::string_view page = pageAddress.substr(0, pageAddress.find_first_of("?#"));
  std::string out(page.substr(0, page.rfind('/') + 1));
  out += file;
  if (value.empty()) return out;
  out += '?';
  out += name;
  out += '=';
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned bytes keep c >> 4 within 0 to 15: a colon, 0x3A, picks digits 3 and 10 and becomes
  // %3A.
  for (unsigned char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// ---- clipboard ----

void OsServices::CopyToClipboard(const std::string& text) {
  if (clipboard_ && clipboard_(text)) PostNotice(kCopiedNotice);
}

std::optional<std::string> OsServices::TakeNotice() {
  std::optional<std::string> notice = std::move(notice_);
  // Moving from an optional leaves it engaged, so without the reset the next call would return a
  // spent notice.
  notice_.reset();
  return notice;
}

// ---- screen capture ----

void OsServices::SetDefaultScreenCapture(ScreenCaptureHook hook) { DefaultCapture() = std::move(hook); }

bool OsServices::CaptureScreen(const std::string& fileName) {
  if (!IsPlainFileName(fileName)) {
    LogWarning("screen capture refused, not a plain file name: " + Quoted(fileName));
    return false;
  }
  if (dataFolder_.empty()) {
    LogWarning("screen capture: no data folder to write " + fileName + " into");
    return false;
  }
  const ScreenCaptureHook& hook = capture_ ? capture_ : DefaultCapture();
  if (!hook) {
    LogWarning("screen capture: nothing draws the screen");
    return false;
  }
  return hook(dataFolder_ / fileName);
}

// ---- bridge, quitting ----

void OsServices::InstallBridge(std::unique_ptr<NativeBridge> bridge) {
  // Null is ignored because Bridge() dereferences the pointer unchecked. A replacement destroys
  // the old bridge, so references taken earlier go stale.
  if (bridge) bridge_ = std::move(bridge);
}

void OsServices::QuitApplication() {
  if (Engine* engine = Engine::Current()) engine->RequestQuit();
}

}  // namespace fl
