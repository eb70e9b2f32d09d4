/*
 * Expands ORVAN_CONVERT_DATA_FOR_RECORD for each of the seven site and system records whose field
 * tables site_record_fields.hpp gives.
 */
#include "api/records/site_record_fields.hpp"

#include "api/records/record_reading.hpp"

namespace orvan::api {

ORVAN_CONVERT_DATA_FOR_RECORD(SitePage);
ORVAN_CONVERT_DATA_FOR_RECORD(SitePost);
ORVAN_CONVERT_DATA_FOR_RECORD(NavItem);
ORVAN_CONVERT_DATA_FOR_RECORD(Release);
ORVAN_CONVERT_DATA_FOR_RECORD(SiteOverview);
ORVAN_CONVERT_DATA_FOR_RECORD(Health);
ORVAN_CONVERT_DATA_FOR_RECORD(SettingsView);

}  // namespace orvan::api
