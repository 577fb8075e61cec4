#!/bin/bash
# The sample report, run with descriptors 3 to 30 inherited open (as a
# careless parent leaves them): the report's own descriptors then take two
# digits and more, and it must read the same.
#
# usage: inherited_descriptors.sh DOCUMENTS_DIR EXPECTED_PREFIX BINARY
set -u
for fd in {3..30}; do
  eval "exec $fd</dev/null"
done
exec "$(dirname "$0")/run_case.sh" "$@"
