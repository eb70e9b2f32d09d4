/*
 * Supplies convert_data for the non-record data: text, a JSON value and a list of JSON values.
 */
#include "api/records/convert_data.hpp"

#include "api/records/record_reading.hpp"

namespace orvan::api {

ORVAN_CONVERT_DATA_FOR(std::string);
ORVAN_CONVERT_DATA_FOR(json::Value);
ORVAN_CONVERT_DATA_FOR(std::vector<json::Value>);

}  // namespace orvan::api
