# Sourced by the limit tests: a scratch directory removed on exit, and fail,
# which prints its words and makes the test's exit status 1 ($failed).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() {
  echo "$*"
  failed=1
}
