# shellcheck shell=bash
# Background work that ends with the script that started it, sourced by
# scripts/test-package. Each job is a process group of its own, so that
# end_background ends whatever it started in turn (mmdebstrap's apt and
# dpkg, a build's compilers) rather than the subshell alone, and waits until
# none of them is left: a rerun never races a leftover writing the same
# directory.

background_groups=()

# Starts a command, a function too, as a process group of its own, its
# output into OUTPUT ("-" leaves it where the script's goes); its process
# id, which is the group's, is left in $started.
in_background() {  # output, command...
  local output=$1
  shift
  set -m
  if [[ $output == - ]]; then
    "$@" </dev/null &
  else
    "$@" >"$output" 2>&1 </dev/null &
  fi
  started=$!
  set +m
  background_groups+=("$started")
}

# Whether a process of the group is still running (zombies aside).
group_running() {  # process group
  local stat line state pgrp
  for stat in /proc/[0-9]*/stat; do
    # Read without a subshell, which would run the exit trap if the process
    # has gone meanwhile.
    { read -r line <"$stat"; } 2>/dev/null || continue
    read -r state _ pgrp _ <<<"${line##*) }"
    [[ $pgrp == "$1" && $state != Z ]] && return 0
  done
  return 1
}

# Ends every group started, TERM first and KILL for what is left after 20 s,
# and returns once none of their processes runs.
end_background() {
  local group tries
  # A job's own shell, ended before it has started its command, may still
  # hold the script's exit trap: only the script ends the jobs.
  [[ $BASHPID -eq $$ ]] || return 0
  for group in "${background_groups[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null || true
  done
  # Their leaders are not waited for: a zombie does not count as running,
  # and bash warns of every leader the script has already waited for.
  for group in "${background_groups[@]}"; do
    for ((tries = 0; tries < 200; tries++)); do
      group_running "$group" || continue 2
      sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null || true
    while group_running "$group"; do sleep 0.1; done
  done
}
