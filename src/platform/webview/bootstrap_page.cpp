#include "platform/webview/bootstrap_page.hpp"

namespace orvan::webview {
namespace {

// The script keeps its own id -> node map, so the DOM carries no bookkeeping
// attributes and its HTML is exactly what the components rendered. Texts
// only ever go in as text nodes or property values.
constexpr std::string_view kPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body><div id="main"></div><script>
"use strict";
(() => {
  const mount = document.getElementById("main");
  const nodes = new Map([[0, mount]]);
  const ids = new Map([[mount, 0]]);
  const handler = window.webkit.messageHandlers.orvan;

  const node = (id) => {
    const found = nodes.get(id);
    if (found === undefined) throw new Error("unknown node " + id);
    return found;
  };
  const remember = (id, created) => {
    if (id === 0 || nodes.has(id)) throw new Error("node " + id + " exists");
    nodes.set(id, created);
    ids.set(created, id);
  };
  const forget = (gone) => {
    const id = ids.get(gone);
    if (id !== undefined) {
      ids.delete(gone);
      nodes.delete(id);
    }
    for (let child = gone.firstChild; child; child = child.nextSibling) forget(child);
  };

  const ops = {
    CreateElement: (p) => remember(p.id, document.createElement(p.name)),
    CreateText: (p) => remember(p.id, document.createTextNode(p.value)),
    SetAttribute: (p) => node(p.id).setAttribute(p.name, p.value),
    RemoveAttribute: (p) => node(p.id).removeAttribute(p.name),
    SetProperty: (p) => {
      const target = node(p.id);
      if (p.name === "value") target.value = p.value;
      else if (p.name === "checked") target.checked = p.value === "true";
      else throw new Error("unknown property " + p.name);
    },
    SetText: (p) => {
      const target = node(p.id);
      if (target.nodeType !== Node.TEXT_NODE) throw new Error("node " + p.id + " is not text");
      target.data = p.value;
    },
    Insert: (p) => node(p.parent).insertBefore(node(p.id), p.before === 0 ? null : node(p.before)),
    Remove: (p) => {
      if (p.id === 0) throw new Error("the mount element stays");
      const target = node(p.id);
      target.remove();
      forget(target);
    },
  };

  const apply = (patches) => {
    for (const p of patches) {
      const op = ops[p.op];
      if (op === undefined) throw new Error("unknown patch " + p.op);
      op(p);
    }
  };

  // The nearest node the host knows, from the event's target up to the mount element.
  const known = (event) => {
    for (let at = event.target; at && at !== mount; at = at.parentNode) {
      const id = ids.get(at);
      if (id !== undefined) return id;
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
</script></body></html>
)html";

}  // namespace

std::string_view bootstrap_page() { return kPage; }

}  // namespace orvan::webview
