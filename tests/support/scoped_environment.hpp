// An environment variable set (or unset) for one scope and put back when the
// scope ends, for tests of what the console reads from its environment.
// ScopedBaseUrl is the one for "ORVAN_API".
//
//   ScopedBaseUrl base_url(service.base_url());      // the client talks to the test's service
//   ScopedEnvironment home("HOME");                  // the test may change HOME; it comes back
//   ScopedEnvironment no_proxy("NO_PROXY", std::nullopt);
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace orvan::testing {

class ScopedEnvironment {
public:
    // Keeps the current value; whatever the scope does to the variable is undone at its end.
    explicit ScopedEnvironment(std::string name) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    }
    // Sets the variable, or unsets it for none.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : ScopedEnvironment(std::move(name)) {
        set(value);
    }
    ~ScopedEnvironment() { set(saved_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// "ORVAN_API", the base URL every request is built from.
class ScopedBaseUrl : public ScopedEnvironment {
public:
    explicit ScopedBaseUrl(const std::optional<std::string>& value) : ScopedEnvironment("ORVAN_API", value) {}
};

}  // namespace orvan::testing
