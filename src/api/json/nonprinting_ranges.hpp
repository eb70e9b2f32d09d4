// Code points that a value description writes as an escape instead of as
// themselves (see read_errors.hpp); sorted, non-overlapping, inclusive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvan::api {

struct CodePointRange {
    std::uint32_t first;
    std::uint32_t last;
};

extern const CodePointRange kNonPrintingRanges[];
extern const std::size_t kNonPrintingRangeCount;

}  // namespace orvan::api
