/*
 * Supplies, through the macro from record_reading.hpp, the convert_data definitions that
 * convert_data.hpp declares for each account record.
 */
#include "api/records/account_records.hpp"

#include "api/records/record_reading.hpp"

namespace orvan::api {

ORVAN_CONVERT_DATA_FOR_RECORD(TenantView);
ORVAN_CONVERT_DATA_FOR_RECORD(TokenView);
ORVAN_CONVERT_DATA_FOR_RECORD(Plan);
ORVAN_CONVERT_DATA_FOR_RECORD(Quota);
ORVAN_CONVERT_DATA_FOR_RECORD(SubscriptionView);
ORVAN_CONVERT_DATA_FOR_RECORD(Order);
ORVAN_CONVERT_DATA_FOR_RECORD(UsageView);

}  // namespace orvan::api
