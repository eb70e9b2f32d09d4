/*
 * Supplies, through record_reading.hpp, the convert_data definitions declared for the asset
 * records.
 */
#include "api/records/asset_records.hpp"

#include "api/records/record_reading.hpp"

namespace orvan::api {

ORVAN_CONVERT_DATA_FOR_RECORD(ModelProviderView);
ORVAN_CONVERT_DATA_FOR_RECORD(CompletionView);
ORVAN_CONVERT_DATA_FOR_RECORD(DeviceView);
ORVAN_CONVERT_DATA_FOR_RECORD(DevicesView);

}  // namespace orvan::api
