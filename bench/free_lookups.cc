// The two look-ups of the stand-in library. They answer at once, so that a
// report run against this library costs only the fetches and its own work.
#include "velmarutils.h"

extern "C" {

json_t* util_conf_find_resource(json_t*, const char*, const char*, const char*) { return nullptr; }

int util_conf_source_is_schedulable(json_t*, const char*) { return 0; }

}  // extern "C"
