#pragma once
// Loading the display's GL driver is most of opening the window: under X
// with Mesa's software rasteriser, the driver and the LLVM it compiles with
// take some 30 ms to map, while SDL's own video start (the display
// connection, the input method, the compose table, the session bus) takes
// some 20 ms before it even asks for GL. A warm-up loads the GL library and
// the driver on a thread of its own meanwhile, so that SDL finds them in
// memory; what SDL and Mesa then do with them is unchanged.
//
// The warm-up only loads libraries: it opens no display and initialises no
// GL, so whatever is missing (a display, GLX, a driver) is found and
// reported by the window as it always was, once.

namespace fl {

class GlDriverWarmUp {
 public:
  // Starts the thread; a second call while one runs does nothing.
  static void Start();
  // Waits for the thread and drops its own references to what it loaded.
  // Call once the window's context exists (the driver then stays loaded for
  // it) or the window failed (the libraries then go, as SDL's would).
  static void Finish();
};

}  // namespace fl
