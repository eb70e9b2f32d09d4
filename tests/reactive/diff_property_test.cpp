// The diff against random trees: for many seeds, a tree is edited at random
// again and again, and after each render the patched document must hold
// exactly the new tree (its HTML and no stray nodes).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/reactive_testing/html_serializer.hpp"
#include "platform/reactive/reactive.hpp"
#include "platform/reactive_testing/test_driver.hpp"

using namespace orvan::reactive;

namespace {

// A tree as plain data, rendered by build() and serialised on its own.
struct Plan {
    // Kind chooses how build() renders the plan. Fragment, Empty and Wrapper add no node of their
    // own, while Section adds a section element through a stateful component.
    enum class Kind { Element, Text, Fragment, Empty, Wrapper, Section } kind = Kind::Empty;
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string text;
    // When set, the key is attached by build() to the built node, so the diff matches this child
    // among its siblings by key instead of by position.
    std::optional<std::string> key;
    std::vector<Plan> children;
    // Equality is needed because Wrapper and Section are compared through the Plan they carry.
    bool operator==(const Plan&) const = default;
};

Node build(const Plan& plan);

std::vector<Node> build_children(const Plan& plan) {
    std::vector<Node> out;
    for (const auto& child : plan.children) out.push_back(build(child));
    return out;
}

// Two component types: one renders its children bare, one in a section.
struct Wrapper {
    Plan plan;
    bool operator==(const Wrapper&) const = default;
    // Wrapper renders its children bare into the parent, so expected_html and document_nodes treat
    // it exactly like a Fragment.
    Node render() const { return fragment(build_children(plan)); }
};
struct Section {
    Plan plan;
    bool operator==(const Section&) const = default;
    Node render() const {
        // The state gives Section a hook slot, so replacing a kept Section with a fresh mount
        // makes a difference the diff has to get right.
        auto kept = use_state<int>(0);  // state that must survive where the component is kept
        (void)kept;
        return el("section", {}, build_children(plan));
    }
};

Node build(const Plan& plan) {
    Node node;
    switch (plan.kind) {
        case Plan::Kind::Element: {
            std::vector<Attr> attrs;
            for (const auto& [name, value] : plan.attrs) attrs.push_back(attr(name, value));
            node = el(plan.tag, attrs, build_children(plan));
            break;
        }
        case Plan::Kind::Text: node = text(plan.text); break;
        case Plan::Kind::Fragment: node = fragment(build_children(plan)); break;
        // Empty returns at once, so a key set on an Empty plan is never attached to a node.
        case Plan::Kind::Empty: return empty();
        case Plan::Kind::Wrapper: node = component<Wrapper>(plan); break;
        case Plan::Kind::Section: node = component<Section>(plan); break;
    }
    return plan.key ? node.key(*plan.key) : node;
}

// The expected HTML is derived from the plan alone, not from the renderer. Attribute values and
// texts go through the same escaping helpers, and a void element gets no children and no end tag.
void expected_html(const Plan& plan, std::string& out) {
    switch (plan.kind) {
        case Plan::Kind::Element:
            out += "<" + plan.tag;
            for (const auto& [name, value] : plan.attrs) out += " " + name + "=\"" + escape_html_attribute(value) + "\"";
            out += ">";
            if (is_void_element(plan.tag)) return;
            for (const auto& c : plan.children) expected_html(c, out);
            out += "</" + plan.tag + ">";
            return;
        case Plan::Kind::Text: out += escape_html_text(plan.text); return;
        case Plan::Kind::Empty: return;
        case Plan::Kind::Fragment:
        case Plan::Kind::Wrapper:
            for (const auto& c : plan.children) expected_html(c, out);
            return;
        case Plan::Kind::Section:
            out += "<section>";
            for (const auto& c : plan.children) expected_html(c, out);
            out += "</section>";
            return;
    }
}

std::string expected_html(const Plan& plan) {
    std::string out;
    expected_html(plan, out);
    return out;
}

// Counts the nodes the document must hold for this plan: one for each element, each text and each
// Section's section element. Fragment, Wrapper and Empty add nothing themselves. For example, a
// Fragment holding a Text and a p with one Text counts 0+1+1+1 = 3.
std::size_t document_nodes(const Plan& plan) {
    std::size_t n = plan.kind == Plan::Kind::Element || plan.kind == Plan::Kind::Text ||
                    plan.kind == Plan::Kind::Section;
    for (const auto& c : plan.children) n += document_nodes(c);
    return n;
}

class TreeMaker {
public:
    explicit TreeMaker(unsigned seed) : rng_(seed) {}

    // Builds a random subtree. At depth 0 the result is always a Text; otherwise a roll of 0 to 99
    // picks the kind: below 25 Text, below 70 Element, below 80 Fragment, below 88 Empty, and the
    // rest a Wrapper or Section. A roll of 72, for instance, gives a Fragment.
    Plan make(int depth) {
        Plan s;
        int roll = pick(100);
        if (depth <= 0 || roll < 25) {
            s.kind = Plan::Kind::Text;
            s.text = pick_of(texts_);
        } else if (roll < 70) {
            s.kind = Plan::Kind::Element;
            s.tag = pick_of(tags_);
            s.attrs = make_attrs();
        } else if (roll < 80) {
            s.kind = Plan::Kind::Fragment;
        } else if (roll < 88) {
            s.kind = Plan::Kind::Empty;
            return s;
        } else {
            s.kind = pick(2) ? Plan::Kind::Wrapper : Plan::Kind::Section;
        }
        if (holds_children(s)) {
            // Each container gets 0 to 4 children, each one level shallower, so depth bounds the
            // height of the tree.
            int n = pick(5);
            for (int i = 0; i < n; ++i) s.children.push_back(make(depth - 1));
            maybe_key(s.children);
        }
        return s;
    }

    // One random edit somewhere in the tree.
    void edit(Plan& root) {
        // Pointers to every node, root included, so each node is equally likely to be edited. Only
        // the one chosen node is changed afterwards.
        std::vector<Plan*> all;
        collect(root, all);
        Plan& s = *all[pick(static_cast<int>(all.size()))];
        // There are nine edit kinds. Several of them apply only to certain kinds of node and leave
        // the tree unchanged otherwise, so a step may change nothing.
        switch (pick(9)) {
            case 0:
                if (s.kind == Plan::Kind::Text) s.text = pick_of(texts_);
                break;
            case 1:
                if (s.kind == Plan::Kind::Element) s.attrs = make_attrs();
                break;
            case 2:
                if (s.kind == Plan::Kind::Element && !s.attrs.empty()) {
                    s.attrs[pick(static_cast<int>(s.attrs.size()))].second = pick_of(values_);
                }
                break;
            case 3:
                if (s.kind == Plan::Kind::Element) {
                    s.tag = pick_of(tags_);
                    // A void tag cannot hold children, so they are dropped to keep the plan
                    // matching what expected_html prints.
                    if (is_void_element(s.tag)) s.children.clear();
                }
                break;
            case 4:
                if (holds_children(s)) {
                    Plan child = make(2);
                    // Keys here come from k0 to k7 and are not checked against the siblings, so an
                    // insert can give two siblings the same key.
                    if (pick(2)) child.key = "k" + std::to_string(pick(8));
                    s.children.insert(s.children.begin() + pick(static_cast<int>(s.children.size()) + 1), child);
                }
                break;
            case 5:
                if (!s.children.empty()) s.children.erase(s.children.begin() + pick(static_cast<int>(s.children.size())));
                break;
            case 6: std::shuffle(s.children.begin(), s.children.end(), rng_); break;
            case 7:
                // The root is never replaced or re-keyed, so it stays the main element built by
                // the test.
                if (&s != &root) s = make(2);
                break;
            case 8:
                if (&s != &root) s.key = pick(3) ? std::optional<std::string>("k" + std::to_string(pick(8))) : std::nullopt;
                break;
        }
    }

private:
    // Void elements never get children, either from make() or from an insert in edit().
    static bool holds_children(const Plan& s) {
        if (s.kind == Plan::Kind::Element) return !is_void_element(s.tag);
        return s.kind == Plan::Kind::Fragment || s.kind == Plan::Kind::Wrapper || s.kind == Plan::Kind::Section;
    }

    void collect(Plan& s, std::vector<Plan*>& out) {
        out.push_back(&s);
        for (auto& c : s.children) collect(c, out);
    }

    // Mode 0 adds no keys, mode 1 keys every child, and mode 2 keys each child with even odds.
    // Keys are taken from a shuffled permutation of 0 to n+2, so siblings keyed here never share a
    // key. For example, three children draw from six distinct values.
    void maybe_key(std::vector<Plan>& children) {
        int mode = pick(3);  // none, all, some
        if (mode == 0) return;
        std::vector<int> keys(children.size() + 3);
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<int>(i);
        std::shuffle(keys.begin(), keys.end(), rng_);
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (mode == 1 || pick(2)) children[i].key = "k" + std::to_string(keys[i]);
        }
    }

    std::vector<std::pair<std::string, std::string>> make_attrs() {
        std::vector<std::string> names = names_;
        std::shuffle(names.begin(), names.end(), rng_);
        // Shuffling and then truncating keeps 0 to 3 distinct names, so no attribute repeats
        // within one element.
        names.resize(pick(4));
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& n : names) out.emplace_back(n, pick_of(values_));
        return out;
    }

    // The range is inclusive, 0 to n-1, so n must be at least 1. Every caller passes a size of at
    // least 1 or guards against empty first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    const std::string& pick_of(const std::vector<std::string>& v) { return v[pick(static_cast<int>(v.size()))]; }

    std::mt19937 rng_;
    std::vector<std::string> tags_{"div", "span", "p", "ul", "li", "b", "a", "input", "br"};
    std::vector<std::string> names_{"class", "id", "title", "data-x", "href", "value"};
    std::vector<std::string> values_{"", "a", "b c", "&<\"x\">", "中文", "\xC2\xA0"};
    std::vector<std::string> texts_{"", "x", "y z", "<b>&</b>", "中文", "a\xC2\xA0" "b", "\""};
};

// The root keeps the plan in a state cell and hands it out through cell, and show() writes a new
// plan and drains. cell is declared before app, so it is already built when the first render
// assigns it.
struct Mounted {
    std::optional<Signal<Plan>> cell;
    TestDriver app;
    explicit Mounted(const Plan& first)
        : app([this, first] {
              auto s = use_state<Plan>(first);
              cell = s;
              return build(s.get());
          }) {}
    void show(const Plan& plan) {
        cell->set(plan);
        app.drain();
    }
};

}  // namespace

TEST(DiffProperty, RandomEditsPatchIntoExactlyTheNewTree) {
    // Seeds are fixed, so any failure reproduces by its seed, which SCOPED_TRACE reports.
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TreeMaker maker(seed);
        Plan tree;
        tree.kind = Plan::Kind::Element;
        tree.tag = "main";
        for (int i = 0; i < 4; ++i) tree.children.push_back(maker.make(4));
        Mounted m(tree);
        ASSERT_EQ(m.app.html(), expected_html(tree));
        for (int step = 0; step < 8; ++step) {
            // The number of edits between renders cycles through 1 to 4. For example, seed 3 at
            // step 2 gives 1 + (5 % 4) = 2 edits.
            int edits = 1 + static_cast<int>((seed + step) % 4);
            for (int e = 0; e < edits; ++e) maker.edit(tree);
            m.show(tree);
            // The streamed message is evaluated only when the assertion fails, that is, when
            // errors is non-empty, so front() always has an element to return.
            ASSERT_TRUE(m.app.document().errors().empty()) << m.app.document().errors().front();
            ASSERT_EQ(m.app.html(), expected_html(tree)) << "step " << step;
            // The 1 is the mount element, which the plan does not describe. Any extra node left
            // behind by a patch shows up here even when the HTML matches.
            ASSERT_EQ(m.app.document().node_count(), 1 + document_nodes(tree)) << "step " << step;
        }
        // The same tree again: nothing to patch but the form values.
        m.app.document().record_batches(true);
        // An unchanged tree may only rewrite form values as properties. Any other patch means the
        // diff found a difference that is not there.
        m.show(tree);
        for (const auto& batch : m.app.document().batches()) {
            for (const auto& p : batch) ASSERT_EQ(p.op, Patch::Op::SetProperty);
        }
    }
}

TEST(Diff, OneChangedTextIsOnePatch) {
    std::optional<Signal<std::vector<std::string>>> cells;
    TestDriver app([&] {
        // Fifty rows, each a tr with one td and one text. Changing row 17 must reach the document
        // as a single SetText in a single batch.
        auto rows = use_state<std::vector<std::string>>(std::vector<std::string>(50, "cell"));
        cells = rows;
        std::vector<Node> out;
        for (const auto& r : rows.get()) out.push_back(el("tr", {}, {el("td", {cls("c")}, {text(r)})}));
        return el("table", {}, {el("tbody", {}, out)});
    });
    // Recording starts after the mount, so the mount's own batch is not among the batches checked.
    app.document().record_batches(true);
    cells->update([](auto& rows) { rows[17] = "changed"; });
    app.drain();
    ASSERT_EQ(app.document().batches().size(), 1u);
    const PatchList& batch = app.document().batches()[0];
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].op, Patch::Op::SetText);
    EXPECT_EQ(batch[0].value, "changed");
}

TEST(Diff, SameNodeUsedTwiceShowsTwice) {
    std::optional<Signal<int>> cell;
    TestDriver app([&] {
        auto n = use_state<int>(0);
        cell = n;
        // The same Node value is placed twice. Each place must become its own element and update
        // on its own without document errors.
        Node shared = el("b", {}, {text(std::to_string(n.get()))});
        return el("div", {}, {shared, text("-"), shared});
    });
    EXPECT_EQ(app.html(), "<div><b>0</b>-<b>0</b></div>");
    cell->set(1);
    app.drain();
    EXPECT_EQ(app.html(), "<div><b>1</b>-<b>1</b></div>");
    EXPECT_TRUE(app.document().errors().empty());
}
