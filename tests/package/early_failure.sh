#!/bin/bash
# scripts/test-package leaves nothing running when it fails early: in a copy
# of the tree whose package builds fail at once, it must fail while the
# throwaway root is still being made, and on its exit no process may be left
# working in the copy (mmdebstrap and the apt and dpkg it runs included).
#
# usage: early_failure.sh SCRATCH_DIR   (run from the top of the tree)
set -euo pipefail
scratch=$1
# shellcheck source=tests/package/scratch_root.sh
source tests/package/scratch_root.sh
fail() {
  echo "early_failure.sh: $*" >&2
  exit 1
}

copy=$(realpath -m "$scratch/src")
remove_root "$scratch"
mkdir -p "$copy"
tar -c --exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude=./.cache \
  --exclude=__pycache__ . | tar -x -C "$copy"
# The builds fail once the throwaway root is being made (or after a minute):
# failing at once, they could end the script before the root's maker had
# begun, and leave it nothing to stop.
cat >"$copy/debian/rules" <<EOF
#!/bin/sh
for tenth in \$(seq 600); do [ -d '$copy/build-package/root' ] && break; sleep 0.1; done
echo "debian/rules: failing on purpose" >&2
exit 1
EOF

status=0
(cd "$copy" && scripts/test-package) >"$scratch/test-package.log" 2>&1 </dev/null || status=$?
[[ $status -ne 0 ]] || fail "scripts/test-package passed with failing builds"
grep -q 'failing on purpose' "$scratch/test-package.log" ||
  fail "scripts/test-package failed before its builds: $(tail -20 "$scratch/test-package.log")"
[[ -d $copy/build-package/root ]] || fail "the throwaway root was never started"

# A process works in the copy where its working or root directory lies in it.
left=()
for process in /proc/[0-9]*; do
  for link in cwd root; do
    target=$(readlink "$process/$link" 2>/dev/null) || continue
    if [[ $target == "$copy" || $target == "$copy"/* ]]; then
      left+=("${process#/proc/} ($(tr '\0' ' ' <"$process/cmdline" 2>/dev/null | head -c 120))")
      break
    fi
  done
done
[[ ${#left[@]} -eq 0 ]] || fail "left running in $copy: $(printf '\n  %s' "${left[@]}")"
remove_root "$scratch"
echo "early_failure.sh: passed (scripts/test-package failed at its builds and left nothing running)"
