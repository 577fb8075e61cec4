/* What a program built against the installed -dev package sees of the sample
   installation: the settings' site name, the name of the device with the
   given id, and whether two sources are schedulable. */
#include <stdio.h>
#include <velmarutils.h>

static const char* shown(const char* text) { return text != NULL ? text : "(null)"; }

int main(int argc, char** argv) {
  json_t* settings = NULL;
  json_t* configuration = NULL;
  json_t* device = NULL;

  if (argc != 4) {
    (void)fputs("usage: use_library DEVICE_ID SOURCE_ID SOURCE_ID\n", stderr);
    return 2;
  }
  settings = ipc_files_get_settings();
  configuration = ipc_files_get_configuration();
  if (settings == NULL || configuration == NULL) {
    (void)fputs("the sample's settings or configuration could not be fetched\n", stderr);
    return 1;
  }
  (void)printf("%s\n", shown(json_string_value(json_object_get(settings, "siteName"))));
  device = util_conf_find_resource(configuration, "devices", "id", argv[1]);
  (void)printf("%s\n", shown(json_string_value(json_object_get(device, "name"))));
  (void)printf("%d %d\n", util_conf_source_is_schedulable(configuration, argv[2]) != 0,
               util_conf_source_is_schedulable(configuration, argv[3]) != 0);
  json_decref(configuration);
  json_decref(settings);
  return 0;
}
