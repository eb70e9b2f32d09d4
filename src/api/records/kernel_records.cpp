/*
 * Supplies, through the macro from record_reading.hpp, the convert_data definitions that
 * convert_data.hpp declares for each kernel record.
 */
#include "api/records/kernel_records.hpp"

#include "api/records/record_reading.hpp"

namespace orvan::api {

ORVAN_CONVERT_DATA_FOR_RECORD(StatusView);
ORVAN_CONVERT_DATA_FOR_RECORD(BackupRecord);
ORVAN_CONVERT_DATA_FOR_RECORD(MetricsDetail);
ORVAN_CONVERT_DATA_FOR_RECORD(AuditEntry);
ORVAN_CONVERT_DATA_FOR_RECORD(ForgetResult);
ORVAN_CONVERT_DATA_FOR_RECORD(InflightItem);
ORVAN_CONVERT_DATA_FOR_RECORD(SweepResult);
ORVAN_CONVERT_DATA_FOR_RECORD(GateView);

}  // namespace orvan::api
