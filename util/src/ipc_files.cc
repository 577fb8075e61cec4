// The four document fetches: each reads its file anew, so no two callers
// ever share a document.
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "c_boundary.h"
#include "config_index.h"
#include "document_directory.h"
#include "document_opener.h"
#include "jansson_decode.h"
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
json_t* load_document(const char* file_name) {
  // A configuration the caller has released since its look-ups is freed
  // before the next document is read, not held beside it.
  release_configuration_index();
  const int errno_before = errno;
  int shortage = not_a_document;
  json_t* const document = without_exceptions(
      [file_name, &shortage]() -> json_t* {
        padded_text contents;
        int status = read_document(document_directory(), file_name, &contents);
        if (status != document_read) {
          shortage = status;
          return nullptr;
        }
        bool text_needed = false;
        json_t* document = load_json(std::move(contents), &text_needed);
        // The fast path ran out of memory building the tree after it let
        // the text go; json_loadb alone takes less, and decides on the file
        // as it is now, which a writer may have replaced since.
        if (text_needed) {
          status = read_document(document_directory(), file_name, &contents);
          if (status == document_read) document = jansson_decode(contents.text());
          shortage = status;
        }
        return document;
      },
      static_cast<json_t*>(nullptr));
  errno = document == nullptr && shortage > 0 ? shortage : errno_before;
  return document;
}

}  // namespace

extern "C" {

json_t* ipc_files_get_settings(void) { return load_document("settings.json"); }
json_t* ipc_files_get_configuration(void) { return load_document("configuration.json"); }
json_t* ipc_files_get_status(void) { return load_document("status.json"); }
json_t* ipc_files_get_data_store(void) { return load_document("data-store.json"); }

int velmarutils_serve_document_openings(int socket) {
  return without_exceptions(
      [socket] { return serve_document_openings(socket, document_directory); }, -1);
}

void velmarutils_open_documents_through(int socket) { open_documents_through(socket); }

}  // extern "C"
