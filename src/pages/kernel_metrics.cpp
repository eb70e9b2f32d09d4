/*
 * Shows the kernel's learning metrics in one card inside the page frame. render reads the
 * signed-in state, gives its token and load_kernel_metrics to the loader, and lets Loaded draw the
 * result with metrics_view: four number tiles and a note.
 */
#include "pages/pages.hpp"

#include <fmt/format.h>

#include <string>

#include "api/client/operations_kernel.hpp"
#include "api/records/kernel_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

// Returns the service's result unchanged, either the metrics or an error text.
Task<std::expected<api::MetricsDetail, std::string>> load_kernel_metrics(std::string token) {
    co_return co_await api::kernel_metrics_get(std::move(token));
}

// Of the saved items only their number is shown.
Node metrics_view(const api::MetricsDetail& metrics) {
    // The saved items count by size, so an empty list reads 0 and a list of 12 reads 12.
    return fragment({
        el("div", {cls("grid")},
           {
               ui::Stat("已沉淀", fmt::format("{}", metrics.saved.size())),
               ui::Stat("已提问", fmt::format("{}", metrics.asked)),
               ui::Stat("被打断", fmt::format("{}", metrics.interrupted)),
               ui::Stat("返工", fmt::format("{}", metrics.rework)),
           }),
        el("p", {cls("muted")}, {text(metrics.note)}),
    });
}

}  // namespace

Node KernelMetrics::render() const {
    const AuthState auth = use_context<AuthState>();
    auto metrics = ui::use_loader(auth.token_text(), &load_kernel_metrics);
    // The auth state is read afresh on each render, and the same token text feeds the loader.
    return ui::PageFrame(auth, "度量", {ui::Card("学习度量", ui::Loaded(metrics, metrics_view))});
}

}  // namespace orvan::pages
