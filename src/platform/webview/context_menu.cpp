#include "platform/webview/context_menu.hpp"

#include <webkit2/webkit2.h>

#include <vector>

namespace orvan::webview {
namespace {

// A list of what may stay, so that items of later WebKit versions (and
// custom ones) are dropped until someone decides they belong here.
bool edits_or_copies_text(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool keep_text_editing_items(WebKitContextMenu* menu) {
    // Collected first: removing while walking the list would skip items.
    std::vector<WebKitContextMenuItem*> items;
    for (GList* at = webkit_context_menu_get_items(menu); at; at = at->next) {
        items.push_back(WEBKIT_CONTEXT_MENU_ITEM(at->data));
    }
    bool kept_since_separator = false;
    WebKitContextMenuItem* pending_separator = nullptr;
    bool any = false;
    for (WebKitContextMenuItem* item : items) {
        if (webkit_context_menu_item_is_separator(item)) {
            // Kept only if an item follows it and one came before.
            if (pending_separator || !kept_since_separator) {
                webkit_context_menu_remove(menu, item);
            } else {
                pending_separator = item;
            }
            kept_since_separator = false;
            continue;
        }
        if (!edits_or_copies_text(webkit_context_menu_item_get_stock_action(item))) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        pending_separator = nullptr;
        kept_since_separator = true;
        any = true;
    }
    if (pending_separator) webkit_context_menu_remove(menu, pending_separator);
    return any;
}

}  // namespace orvan::webview
