#!/bin/bash
# The report itself, confined or not as its library decides: with our library
# the process runs under the filter, run by root and by an ordinary user
# alike; where seccomp fails, and with a library that is not ours (the
# recording double), it runs unconfined and prints the same report byte for
# byte. When root runs the test, the ordinary user is nobody, running a copy
# of the binary, its library, the shim and the documents that nobody can
# reach wherever the build tree lies (root's 0700 home, say).
#
# usage: report_confinement.sh SHIM PROBE BINARY SAMPLE_DIR SAMPLE_OUT DOUBLE_DIR DOUBLE_CASE LIBRARY
# Exits 77 (skipped) where the kernel cannot confine the probe, or, once
# every other run has passed, where nobody cannot reach the temporary
# directory.
set -u
shim=$1 probe=$2 binary=$3 sample=$4 sample_out=$5 double_dir=$6 double_case=$7 library=$8
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [[ -n ${REPORT_EMULATOR:-} ]]; then
  echo "skipped: the shim is preloaded into the report, not into an emulator"
  exit 77
fi
VELMAR_IPC_DIR=$sample "$probe" read_documents "$sample" >/dev/null 2>"$scratch/err"
if [[ $? -eq 77 ]]; then
  cat "$scratch/err"
  exit 77
fi

# The loader splits LD_PRELOAD at blanks and colons, so the shim is named
# from the working directory, wherever the build lies; the runs start there.
# A copy, not a link, so that another user can load it too.
cp "$shim" "$scratch/seccomp_status.so"
cp -r "$sample" "$scratch/installation"
cd "$scratch" || exit 1

failed=0
as_user=()
# description, expected Seccomp field, expected report, documents, then
# environment words for the run; as the user in as_user, if any
check() {
  local description=$1 mode=$2 expected=$3 documents=$4
  shift 4
  "${as_user[@]}" env "$@" LD_PRELOAD=./seccomp_status.so SECCOMP_STATUS=1 \
    VELMAR_IPC_DIR="$documents" \
    ASAN_OPTIONS=verify_asan_link_order=0 "$binary" >"$scratch/out" 2>"$scratch/both" </dev/null
  local status=$?
  # The shim's line apart, standard error must be empty.
  grep '^seccomp-status: ' "$scratch/both" | sed 's/^seccomp-status: //; s/[[:space:]]*$//' \
    >"$scratch/status"
  grep -v '^seccomp-status: ' "$scratch/both" >"$scratch/err"
  [[ $status -eq 0 && ! -s $scratch/err ]] ||
    { echo "$description: exit $status; $(head -c 300 "$scratch/err")"; failed=1; }
  cmp -s "$expected" "$scratch/out" || { echo "$description: the report differs from $expected"; failed=1; }
  [[ $(grep '^Seccomp:' "$scratch/status") == "Seccomp:	$mode" ]] ||
    { echo "$description: '$(grep '^Seccomp:' "$scratch/status")', expected Seccomp $mode"; failed=1; }
  # Where the library's opener opens for it, the report gives up everything
  # else: run by root, it ends as 65534 with no groups; by anyone, with no
  # capabilities and (where no filter refuses the shim's question) not
  # dumpable, so that no process of that user may trace it, except in a
  # sanitizer build, whose leak checker traces it.
  if [[ -n ${identity_expected:-} ]]; then
    local field
    for field in "${identity_expected[@]}"; do
      grep -qxF "$field" "$scratch/status" ||
        { echo "$description: no '$field' in '$(tr '\n' ' ' <"$scratch/status")'"; failed=1; }
    done
  fi
}

identity_expected=("CapEff:	0000000000000000" "CapPrm:	0000000000000000"
  "CapAmb:	0000000000000000")
[[ $(id -u) -eq 0 ]] && identity_expected+=("Uid:	65534	65534	65534	65534"
  "Gid:	65534	65534	65534	65534" "Groups:")
check "our library" 2 "$sample_out" "$sample"
# A relative directory: root's walk of the path starts at the working
# directory, which it asks the kernel for.
check "our library, the directory named from the working directory" 2 "$sample_out" installation
dumpable=()
[[ -z ${VELMAR_SANITIZER_BUILD:-} ]] && dumpable=("Dumpable:	0")
identity_expected+=("${dumpable[@]}")
check "seccomp unavailable" 0 "$sample_out" "$sample" SECCOMP_UNAVAILABLE=1
# The double writes its call log, which a confined process could not; nor
# does the report give up its identity with a library that is not ours.
identity_expected=()
: >"$scratch/calls"
check "a library that is not ours" 0 "$double_case/expected.out" "$double_case" \
  LD_LIBRARY_PATH="$double_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" VELMAR_CALL_LOG="$scratch/calls"
cmp -s "$double_case/expected.calls" "$scratch/calls" ||
  { echo "a library that is not ours: its calls differ from $double_case/expected.calls"; failed=1; }

# Root may install a filter without giving up new privileges; anyone else
# must give them up first, or the kernel refuses the filter and the report
# would run unconfined, printing the same bytes. Run by anyone but root, the
# runs above are already an ordinary user's.
unreachable=""
if [[ $(id -u) -eq 0 ]]; then
  copy=$scratch/copy
  mkdir -p "$copy/lib"
  cp "$binary" "$copy/velmar-serverreport"
  cp -L "$library" "$copy/lib/libvelmarutils.so.0"
  chmod -R a+rX "$scratch"
  as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
  if "${as_user[@]}" test -x "$copy/velmar-serverreport" -a -r installation/settings.json \
    -a -r seccomp_status.so; then
    binary=$copy/velmar-serverreport
    identity_expected=("CapEff:	0000000000000000" "Uid:	65534	65534	65534	65534")
    check "our library, run by nobody" 2 "$sample_out" "$scratch/installation" \
      LD_LIBRARY_PATH="$copy/lib"
  else
    unreachable="skipped: nobody cannot reach $scratch, so no ordinary user's run"
  fi
fi
if [[ $failed -eq 0 && -n $unreachable ]]; then
  echo "$unreachable"
  exit 77
fi
exit $failed
