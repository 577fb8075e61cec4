// What a fetch comes to: a document, or the reason there is none.
#ifndef VELMARUTILS_FETCHED_DOCUMENT_H_
#define VELMARUTILS_FETCHED_DOCUMENT_H_

#include <jansson.h>

#include "read_status.h"

class fetched_document {
 public:
  // Takes the reference `document` holds; a null one is no document.
  explicit fetched_document(json_t* document)
      : document_(document), reason_(document != nullptr ? document_read : not_a_document) {}
  // No document, for `reason`, a read_status other than document_read.
  explicit fetched_document(int reason) : reason_(reason) {}
  fetched_document(const fetched_document&) = delete;
  fetched_document& operator=(const fetched_document&) = delete;
  fetched_document(fetched_document&& other) noexcept
      : document_(other.release()), reason_(other.reason_) {}
  fetched_document& operator=(fetched_document&&) = delete;
  ~fetched_document() { json_decref(document_); }

  // A read_status: document_read where a document is held.
  int reason() const { return reason_; }
  // Hands the document, or null, over to the caller.
  json_t* release() {
    json_t* const document = document_;
    document_ = nullptr;
    return document;
  }

 private:
  json_t* document_ = nullptr;
  int reason_;
};

#endif  // VELMARUTILS_FETCHED_DOCUMENT_H_
