// The two message shapes of the bridge between the host and the page script.
//
// To the page, one script per render batch, `orvan.apply(<batch>)`, whose
// batch is the patch list as one flat JSON array: each patch is its
// operation's number and then its fields, in order.
//
//   [0,1,"p",          CreateElement id name        4 SetProperty id name value
//    1,2,"text",       CreateText id value          5 SetText id value
//    6,2,1,0,          Insert id parent before      7 Remove id
//    6,1,0,0]          2 SetAttribute id name value, 3 RemoveAttribute id name
//
// A fresh subtree of 64 nodes or more (a mount: each node created, its
// attributes, its children, its properties, then put in place) goes as one
// operation instead, 8 Build parent before tree ids: the tree is nested
// arrays, an element [tag, [name, value, ...] or 0, children...] with a text
// child as its string and the element's properties as an object after its
// children; ids are the subtree's node ids in preorder. The page enters
// them into its id map only once one of them is addressed again, so a long
// list costs it tens of thousands of operations and map entries fewer.
//
//   [8,0,0,["table",0,["tr",0,["td",0,"a"],["td",["class","x"],"b"]]],[5,6,7,8,9,10]]
//
// A flat array of numbers and strings is a few objects for the page to read,
// where one object per patch would be tens of thousands. A script of the form
// f(<JSON>) is read by the script engine's JSON parser, not compiled; sent as
// a function argument instead, the batch was converted in this process by a
// script engine of WebKit's own, which kept tens of MB.
//
// From the page, one JSON object per event, posted to the message handler:
//
//   {"target":3,"type":"click","button":0,"modified":false}
//   {"target":7,"type":"input","value":"文本"}
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/reactive/patch.hpp"

namespace orvan::webview {

// The name under which the page posts its events (window.webkit.messageHandlers.<name>).
inline constexpr const char* kMessageHandlerName = "orvan";

// The batch that applies `patches` in the page, in order: pure ASCII, every
// text a JSON string with its non-ASCII characters as \u escapes (a
// malformed UTF-8 sequence as U+FFFD), so that WebKit need not convert the
// script to UTF-16.
[[nodiscard]] std::string patch_batch(const reactive::PatchList& patches);

// The script that applies `patches`: `orvan.apply(` patch_batch `)`.
[[nodiscard]] std::string patch_script(const reactive::PatchList& patches);

// Reads one event message. `target` and `type` are required; `value`,
// `button` and `modified` default to "", 0 and false. Unknown keys are ignored.
[[nodiscard]] std::expected<reactive::HostEvent, std::string> parse_host_event(std::string_view json);

}  // namespace orvan::webview
