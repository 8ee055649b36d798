#pragma once
// What the game does differently inside a browser page, behind one door:
// the frame loop belongs to the page, addresses open in a new tab, shares
// go through the Web Share interface or the clipboard, and the back
// gesture is the back key. The page itself (index.html, page.js) keeps
// the preference store's folder in the browser's storage.
#include <functional>

namespace fl {

class OsServices;

namespace web {

// Hands the frame loop to the browser: `turn` runs once an animation frame
// until it answers false. Does not return: the page owns the loop from here,
// and what was on the caller's stack stays where it is.
[[noreturn]] void HandFrameLoopToBrowser(std::function<bool()> turn);

// Addresses (already checked by OsServices) open in a new tab; shared text
// goes to the Web Share sheet where there is one, else to the clipboard
// with a visible "copied" notice; the privacy policy button opens the
// page's about.html.
void InstallBrowserServices(OsServices& os);

// Tells the page the run is over, with its exit status.
void ReportExit(int status);

}  // namespace web
}  // namespace fl
