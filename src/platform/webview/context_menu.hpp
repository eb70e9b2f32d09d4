// The web view's own context menu, cut down to what edits or copies text.
// WebKit offers to open, download or save what is under the pointer, and a
// link's address comes from the service's data: "Open Link" on a
// javascript: address would run it in the page, "Download Linked File" on a
// file: address would copy a local file. Those items never show.
//
//   g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
//   // in the handler: return keep_text_editing_items(menu) ? FALSE : TRUE;
#pragma once

typedef struct _WebKitContextMenu WebKitContextMenu;

namespace orvan::webview {

// Removes every item but cut, copy, paste, delete, select all, input
// methods, emoji and Unicode characters, spelling and copying a link's
// address; separators stay only between kept items. False when nothing is
// left, so that no menu shows.
[[nodiscard]] bool keep_text_editing_items(WebKitContextMenu* menu);

}  // namespace orvan::webview
