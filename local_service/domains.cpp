/*
 * Builds the local service's domains from one macro list, expanded twice: once to declare each
 * make_<name>_domain() factory, once to call them. The vector holds one domain per entry, kernel
 * first and system last.
 */
#include "local_service/domain.hpp"

// The local service's domains, one line each; <name>_domain.cpp defines make_<name>_domain().
#define ORVAN_LOCAL_SERVICE_DOMAINS(domain) \
    domain(kernel)                      \
    domain(assets)                      \
    domain(business)                    \
    domain(site)                        \
    domain(system)

namespace orvan::local_service {

#define ORVAN_DECLARE_DOMAIN(name) std::unique_ptr<Domain> make_##name##_domain();
ORVAN_LOCAL_SERVICE_DOMAINS(ORVAN_DECLARE_DOMAIN)
#undef ORVAN_DECLARE_DOMAIN

std::vector<std::unique_ptr<Domain>> make_domains() {
    std::vector<std::unique_ptr<Domain>> domains;
// Each factory's result is pushed in list order, so adding a line to the list is enough to create
// and keep a new domain.
#define ORVAN_MAKE_DOMAIN(name) domains.push_back(make_##name##_domain());
    ORVAN_LOCAL_SERVICE_DOMAINS(ORVAN_MAKE_DOMAIN)
#undef ORVAN_MAKE_DOMAIN
    return domains;
}

}  // namespace orvan::local_service
