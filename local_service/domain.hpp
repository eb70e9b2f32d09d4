// One area of the local service (the kernel, later the assets, business,
// site and system): it holds its own state and adds its operations to the
// service's router. The service holds one lock around every operation, so
// a domain's handlers read and change its state without locks of their own.
//
// A new domain is one file that defines make_<name>_domain() and one line in
// the list of domains.cpp:
//
//   class AssetsDomain final : public Domain {
//       void add_operations(Router& router) override {
//           add(router, "provider_list", "GET", "/api/providers", &AssetsDomain::provider_list);
//       }
//       Reply provider_list(const OperationCall&);
//   };
//   std::unique_ptr<Domain> make_assets_domain() { return std::make_unique<AssetsDomain>(); }
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "local_service/account_service.hpp"
#include "local_service/reply.hpp"
#include "local_service/router.hpp"

namespace orvan::local_service {

class Domain {
public:
    virtual ~Domain() = default;
    // The handlers may keep `this`: the service owns its domains as long as its router.
    virtual void add_operations(Router& router) = 0;
    // The account that signs in, told once before add_operations, for a domain
    // that shows the signed-in tenant.
    virtual void set_account(const Account& /*account*/) {}

protected:
    // Adds an operation answered by one of the domain's own members.
    template <class Self>
    void add(Router& router, std::string name, std::string method, std::string path,
             Reply (Self::*member)(const OperationCall&), Access access = Access::token,
             std::vector<std::size_t> secret_positions = {}) {
        auto* self = static_cast<Self*>(this);
        router.add({.name = std::move(name),
                    .method = std::move(method),
                    .path = std::move(path),
                    .access = access,
                    .handler = [self, member](const OperationCall& call) { return (self->*member)(call); },
                    .secret_positions = std::move(secret_positions)});
    }
};

// Every domain, freshly seeded, in the order of their list.
[[nodiscard]] std::vector<std::unique_ptr<Domain>> make_domains();

}  // namespace orvan::local_service
