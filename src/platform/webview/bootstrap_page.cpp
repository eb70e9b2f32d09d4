#include "platform/webview/bootstrap_page.hpp"

#include <glib.h>

#include <string>

namespace orvan::webview {
namespace {

// The script keeps its own id -> node map, so the DOM carries no bookkeeping
// attributes and its HTML is exactly what the components rendered; a node's
// id sits on its script object under a private symbol (a second map keyed by
// node kept tens of MB alive after a long list was gone). Texts only ever go
// in as text nodes or property values.
//
// A subtree that comes as one Build keeps only its root in the map, and its
// other ids in preorder on the root: the first time one of its nodes is
// addressed (or an event comes from inside it, or it gains a child) the whole
// subtree is entered into the map. Only this script changes the DOM, so the
// subtree is still as it was built then. A long list that is shown and then
// left costs the page no bookkeeping for its rows.
constexpr std::string_view kScript = R"js(
"use strict";
(() => {
  const mount = document.getElementById("main");
  const idOf = Symbol("id");
  const nodes = new Map([[0, mount]]);
  mount[idOf] = 0;
  const handler = window.webkit.messageHandlers.orvan;

  // Built subtrees whose nodes are not in the map yet: root -> its ids in preorder.
  const unentered = new Map();
  const remember = (id, created) => {
    if (id === 0 || nodes.has(id)) throw new Error("node " + id + " exists");
    nodes.set(id, created);
    created[idOf] = id;
  };
  const enter = (root) => {
    const ids = unentered.get(root);
    unentered.delete(root);
    let next = 1;
    const walk = (parent) => {
      for (let child = parent.firstChild; child; child = child.nextSibling) {
        remember(ids[next++], child);
        walk(child);
      }
    };
    walk(root);
  };
  const node = (id) => {
    const found = nodes.get(id);
    if (found !== undefined) return found;
    for (const [root, ids] of unentered) {
      if (ids.includes(id)) {
        enter(root);
        return nodes.get(id);
      }
    }
    throw new Error("unknown node " + id);
  };
  // A node that gains a child: its subtree entered first, so that its preorder stays the built one.
  const parentNode = (id) => {
    const found = node(id);
    if (unentered.has(found)) enter(found);
    return found;
  };
  const forget = (gone) => {
    const id = gone[idOf];
    if (id !== undefined) {
      delete gone[idOf];
      nodes.delete(id);
    }
    if (unentered.delete(gone)) return;
    for (let child = gone.firstChild; child; child = child.nextSibling) forget(child);
  };
  const setProperty = (target, name, value) => {
    if (name === "value") target.value = value;
    else if (name === "checked") target.checked = value === "true";
    else throw new Error("unknown property " + name);
  };
  // [tag, attributes (name, value, ...) or 0, children (a string: a text node)..., properties?]
  const build = (tree) => {
    const made = document.createElement(tree[0]);
    const attributes = tree[1];
    if (attributes !== 0) {
      for (let k = 0; k < attributes.length; k += 2) made.setAttribute(attributes[k], attributes[k + 1]);
    }
    for (let k = 2; k < tree.length; ++k) {
      const child = tree[k];
      // append() makes the text node without a script object for it.
      if (typeof child === "string") made.append(child);
      else if (Array.isArray(child)) made.appendChild(build(child));
      else for (const name in child) setProperty(made, name, child[name]);
    }
    return made;
  };

  // One flat array per batch: an operation's number, then its fields (bridge_messages.hpp).
  // Each returns the index after its fields.
  const ops = [
    /* CreateElement */ (b, i) => (remember(b[i], document.createElement(b[i + 1])), i + 2),
    /* CreateText */ (b, i) => (remember(b[i], document.createTextNode(b[i + 1])), i + 2),
    /* SetAttribute */ (b, i) => (node(b[i]).setAttribute(b[i + 1], b[i + 2]), i + 3),
    /* RemoveAttribute */ (b, i) => (node(b[i]).removeAttribute(b[i + 1]), i + 2),
    /* SetProperty */ (b, i) => (setProperty(node(b[i]), b[i + 1], b[i + 2]), i + 3),
    /* SetText */ (b, i) => {
      const target = node(b[i]);
      if (target.nodeType !== Node.TEXT_NODE) throw new Error("node " + b[i] + " is not text");
      target.data = b[i + 1];
      return i + 2;
    },
    /* Insert */ (b, i) => {
      parentNode(b[i + 1]).insertBefore(node(b[i]), b[i + 2] === 0 ? null : node(b[i + 2]));
      return i + 3;
    },
    /* Remove */ (b, i) => {
      if (b[i] === 0) throw new Error("the mount element stays");
      const target = node(b[i]);
      target.remove();
      forget(target);
      return i + 1;
    },
    /* Build */ (b, i) => {
      const parent = parentNode(b[i]);
      const before = b[i + 1] === 0 ? null : node(b[i + 1]);
      const ids = b[i + 3];
      const made = build(b[i + 2]);
      remember(ids[0], made);
      if (ids.length > 1) unentered.set(made, Uint32Array.from(ids));
      parent.insertBefore(made, before);
      return i + 4;
    },
  ];

  const apply = (b) => {
    for (let i = 0; i < b.length;) {
      const op = ops[b[i]];
      if (op === undefined) throw new Error("unknown patch " + b[i]);
      i = op(b, i + 1);
    }
  };

  // The nearest node the host knows, from the event's target up to the mount element.
  const known = (event) => {
    for (let at = event.target; at && at !== mount; at = at.parentNode) {
      const id = at[idOf];
      if (id === undefined) continue;
      if (at === event.target || !unentered.has(at)) return id;
      enter(at);
      return known(event);
    }
    return undefined;
  };
  const report = (message) => handler.postMessage(JSON.stringify(message));

  // Links never navigate the web view: the host decides what a click on one means.
  const click = (event) => {
    if (event.target instanceof Element && event.target.closest("a")) event.preventDefault();
    const target = known(event);
    if (target === undefined) return;
    report({
      target,
      type: "click",
      button: event.button,
      modified: event.ctrlKey || event.shiftKey || event.altKey || event.metaKey,
    });
  };
  mount.addEventListener("click", click);
  mount.addEventListener("auxclick", (event) => {
    if (event.button === 1) click(event);
  });
  mount.addEventListener("input", (event) => {
    const target = known(event);
    if (target === undefined) return;
    const element = event.target;
    const value = element.type === "checkbox" ? String(element.checked) : String(element.value ?? "");
    report({ target, type: "input", value });
  });

  Object.defineProperty(window, "orvan", { value: Object.freeze({ apply }) });
})();
)js";

// The policy lets exactly this script run: no other inline script, event
// handler attribute, javascript: address or eval, and the page fetches
// nothing at all. Styles are the console's own style element and attributes.
std::string script_source_of(std::string_view script) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* encoded = g_base64_encode(digest, length);
    std::string source = std::string("'sha256-") + encoded + "'";
    g_free(encoded);
    return source;
}

std::string build_page() {
    const std::string policy = "default-src 'none'; script-src " + script_source_of(kScript) +
                               "; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";
    std::string page = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content=")html";
    page += policy;
    page += R"html("></head><body><div id="main"></div><script>)html";
    page += kScript;
    page += "</script></body></html>\n";
    return page;
}

}  // namespace

std::string_view bootstrap_page() {
    static const std::string page = build_page();
    return page;
}

}  // namespace orvan::webview
