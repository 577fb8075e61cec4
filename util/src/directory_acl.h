// The writers that a directory's access ACL adds to its mode bits.
#ifndef VELMARUTILS_DIRECTORY_ACL_H_
#define VELMARUTILS_DIRECTORY_ACL_H_

#include "reading_identity.h"

// Sets `*writers` to the least of the named users and named groups whose
// entry in the access ACL of the directory open at `directory_fd` (an
// O_PATH descriptor will do) grants write under the ACL's mask; root alone
// where it has no ACL. A read_status (read_status.h): not_a_document where
// the ACL cannot be read or makes no sense.
int acl_writers(int directory_fd, reading_identity* writers);

#endif  // VELMARUTILS_DIRECTORY_ACL_H_
