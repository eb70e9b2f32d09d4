/*
 * Lists the tenants the service returns for the signed-in token in a five-column, read-only table
 * of id, email, name, role and status.
 */
#include "pages/pages.hpp"

#include <string>
#include <vector>

#include "api/client/operations_business.hpp"
#include "api/records/account_records.hpp"
#include "model/auth_state.hpp"
#include "platform/reactive/reactive.hpp"
#include "ui/page_frame.hpp"
#include "ui/table.hpp"
#include "ui/widgets.hpp"

namespace orvan::pages {

using namespace orvan::reactive;

namespace {

Task<std::expected<std::vector<api::TenantView>, std::string>> load_tenants(std::string token) {
    co_return co_await api::tenant_list(std::move(token));
}

Node render_tenant_rows(const std::vector<api::TenantView>& tenants) {
    // Each field is shown as plain text, one row per tenant, in the order the service gave.
    return ui::Table({"ID", "邮箱", "名称", "角色", "状态"}, tenants, [](const api::TenantView& tenant) {
        return ui::Cells{text(tenant.id), text(tenant.email), text(tenant.name), text(tenant.role), text(tenant.status)};
    });
}

}  // namespace

Node Tenants::render() const {
    const AuthState auth = use_context<AuthState>();
    // There is no reload handle: the list is fetched with the token text only.
    auto tenants = ui::use_loader(auth.token_text(), &load_tenants);
    return ui::PageFrame(auth, "租户", {ui::Card("租户列表", ui::Loaded(tenants, render_tenant_rows))});
}

}  // namespace orvan::pages
