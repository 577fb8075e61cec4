// What the report holds back of the documents it prints. The benchmark's
// floor writes through these very lists and its jq peer is handed them, so
// that a member masked here is masked in the work they are timed on too.
#ifndef SERVERREPORT_DOCUMENT_MASKS_H_
#define SERVERREPORT_DOCUMENT_MASKS_H_

#include "mask_entry.h"

// Keys, contacts, an identifier and the configuration's internal part stay out
// of the report.
inline constexpr mask_entry settings_masks[] = {
    {"mqttPsk", nullptr},
};
inline constexpr mask_entry configuration_masks[] = {
    {"internal", nullptr},
    {"public/externalSources/*/srtpKey", "****"},
};
inline constexpr mask_entry data_store_masks[] = {
    {"Orvanthe/contacts", nullptr},
    {"Orvanthe/analytics/uid", "****"},
};

#endif  // SERVERREPORT_DOCUMENT_MASKS_H_
