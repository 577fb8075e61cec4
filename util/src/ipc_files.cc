// The four document fetches: each reads its file anew, and no two callers
// ever hold one document at once (a tree comes back only once released,
// kept_tree.h).
#include <cerrno>
#include <cstdlib>

#include "c_boundary.h"
#include "config_index.h"
#include "document_opener.h"
#include "json_loader.h"
#include "read_status.h"
#include "velmarutils.h"

#ifndef VELMAR_DEFAULT_IPC_DIR
#define VELMAR_DEFAULT_IPC_DIR "/run/velmar"
#endif

namespace {

const char* document_directory() {
  const char* dir = std::getenv("VELMAR_IPC_DIR");
  return dir == nullptr || *dir == '\0' ? VELMAR_DEFAULT_IPC_DIR : dir;
}

// Where the process ran out of descriptors or memory, the caller learns it
// from errno, which is otherwise left as it was: a missing document is no
// failure of the process.
json_t* fetch(const char* file_name) {
  // A configuration the caller has released since its look-ups is freed
  // before the next document is read, not held beside it.
  release_configuration_index();
  const int errno_before = errno;
  fetched_document fetched =
      without_exceptions([file_name] { return load_document(document_directory(), file_name); },
                         fetched_document(not_a_document));
  const int error = error_told(fetched.reason());
  errno = error != 0 ? error : errno_before;
  return fetched.release();
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) { return fetch("settings.json"); }
json_t* ipc_files_get_configuration(void) { return fetch("configuration.json"); }
json_t* ipc_files_get_status(void) { return fetch("status.json"); }
json_t* ipc_files_get_data_store(void) { return fetch("data-store.json"); }

int velmarutils_serve_document_openings(int socket) {
  return without_exceptions(
      [socket] { return serve_document_openings(socket, document_directory); }, -1);
}

void velmarutils_open_documents_through(int socket) { open_documents_through(socket); }

}  // extern "C"
