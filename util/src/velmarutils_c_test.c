/* The library's header is a C interface: this must compile as C, link against
   the shared object and behave on the simplest inputs. */
#include <stdio.h>
#include <stdlib.h>

#include "velmarutils.h"

int main(void) {
  int failures = 0;
  json_t* configuration = NULL;

  setenv("VELMAR_IPC_DIR", "/nonexistent/velmar", 1);
  if (ipc_files_get_settings() != NULL || ipc_files_get_configuration() != NULL ||
      ipc_files_get_status() != NULL || ipc_files_get_data_store() != NULL) {
    (void)fputs("a fetch from a missing directory gave a document\n", stderr);
    ++failures;
  }

  configuration = json_pack("{s:{s:[{s:s}]}}", "public", "devices", "id", "d1");
  if (util_conf_find_resource(configuration, "devices", "id", "d1") == NULL) {
    (void)fputs("util_conf_find_resource missed a device\n", stderr);
    ++failures;
  }
  if (util_conf_source_is_schedulable(configuration, "s1") != 0) {
    (void)fputs("util_conf_source_is_schedulable found a selection that is not there\n", stderr);
    ++failures;
  }
  json_decref(configuration);
  return failures == 0 ? 0 : 1;
}
