// The utilities library of the Velmar audio server: the documents the server
// publishes, and look-ups in its configuration.
//
// Ownership: the four ipc_files_ fetches return a new reference that belongs
// to the caller, who releases it with json_decref; null means the document
// cannot be had. A null fetch sets errno to EMFILE, ENFILE or ENOMEM where
// the process ran out of descriptors or memory opening or reading the file,
// and to EPIPE where the process that opens its documents is gone
// (velmarutils_open_documents_through, below), and otherwise leaves errno as
// it found it; a fetch that gives a document
// leaves errno as it found it too. Every fetch yields a document of its own, so a caller may
// change what it fetched.
//
// A fetch may give back the very tree an earlier fetch of the same document
// gave, once its caller has released it: where no reference is left on it or
// on any value in it but the library's own, the file is the same unchanged
// file (told through the descriptor it is read from), and the tree is exactly
// what the file's text parses to now. A tree its caller changed, or still
// holds, or a value of which it still holds, is never given back. So a caller
// must neither read nor change a document, or anything in it, once it has
// released it, which jansson's rules forbid anyway. The library keeps one
// such tree: until a fetch of another document whose file is not small
// beside it, or the end of the process.
//
// The util_conf_ look-ups only read the configuration
// they are given; an object they return is borrowed from it, valid while the
// caller holds that configuration, and never released by the caller. Every
// text argument may be null.
//
// The look-ups answer from an index of the configuration they are given,
// built in one pass on the first call for that document, so that a caller
// asking once per row pays for the document once. The index holds a
// reference on its document: a document released by the caller lives on
// until the next fetch, the next look-up in another document or the end of
// the process, whichever comes first, and no other document can be given at
// its address meanwhile. One document is indexed at a time; any thread may
// call at any time.
//
// The look-ups assume that the document does not change between calls (the
// report never changes a configuration it looks up in), and answer for it as
// it was when first asked about. A caller that changes it between two calls
// may get null or 0 where the document now holds an answer, or an object
// that is no longer the first; but an object given is always, as the
// document is now, an object of the named collection whose member `key` is
// the string `value`, and a 1 always has a schedulable source selection
// naming a source selection whose "source" is that source. Where that is no
// longer so, the index is built again and answers for the document as it is
// now. The index holds a reference on each collection it indexed, so a
// collection set in the place of one indexed is indexed anew at the next
// look-up in it. To have every answer for a changed document, fetch it anew.
#ifndef VELMARUTILS_H_
#define VELMARUTILS_H_

#include <jansson.h>

#if defined(VELMARUTILS_BUILDING)
#define VELMARUTILS_EXPORT __attribute__((visibility("default")))
#else
#define VELMARUTILS_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

VELMARUTILS_EXPORT json_t* ipc_files_get_settings(void);
VELMARUTILS_EXPORT json_t* ipc_files_get_configuration(void);
VELMARUTILS_EXPORT json_t* ipc_files_get_status(void);
VELMARUTILS_EXPORT json_t* ipc_files_get_data_store(void);

// The object of the named collection ("sourceSelections", "sources",
// "devices") whose member `key` is the string `value`, or null.
VELMARUTILS_EXPORT json_t* util_conf_find_resource(json_t* configuration, const char* collection,
                                                   const char* key, const char* value);

// Non-zero when the audio scheduler may play the source with this "id".
VELMARUTILS_EXPORT int util_conf_source_is_schedulable(json_t* configuration,
                                                       const char* source_id);

// Optional, and absent from other libraries of this name: look them up with
// dlsym. This library's own system calls keep within the lists of that
// revision of velmar-serverreport's confinement, which the report installs
// only when the revision is its own. A library that needs a call the lists
// lack comes with a new revision and new lists.
#define VELMARUTILS_CONFINEMENT_REVISION 2
VELMARUTILS_EXPORT extern const int velmarutils_confinement_revision;

// The fetches' opening of files, in a process of its own. `socket` is one
// end of a SOCK_SEQPACKET socketpair: the process that holds the other end
// calls velmarutils_open_documents_through with it, and from then on its
// fetches ask this one to open each document (the four names alone, in the
// directory this process knows) and only read what they are handed. Serves
// until the other end is closed; returns 0 then, -1 where the socket fails.
VELMARUTILS_EXPORT int velmarutils_serve_document_openings(int socket);

// From now on this process's fetches open nothing themselves: they ask the
// process serving the other end of `socket`. Where that process is gone, a
// fetch gives null with errno set to EPIPE.
VELMARUTILS_EXPORT void velmarutils_open_documents_through(int socket);

#ifdef __cplusplus
}
#endif

#endif  // VELMARUTILS_H_
