// The desktop launch: the console's window on the GTK main loop.
//
//   int main() {
//       orvan::webview::launch([] { return component<App>(); });   // never returns
//   }
//
// Installs the main executor on the GTK main loop, opens the window with the
// layer's defaults (the executable's name as title, 1024x768, per-user web
// folders named after the executable), and once the web view has loaded its
// page renders `root` into it. Runs until the user closes the window or the
// process gets SIGTERM or SIGINT, then tears the components down and ends
// the process with status 0 (1 when there is no display to open). If WebKit's
// content process dies, the page is loaded again and shows the same document.
#pragma once

#include <functional>

#include "platform/reactive/node.hpp"

namespace orvan::webview {

[[noreturn]] void launch(std::function<reactive::Node()> root);

}  // namespace orvan::webview
