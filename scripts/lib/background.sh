# Sourced by scripts and benchmarks: a temporary folder $work and the background processes
# whose ids are added to $pids, both gone when the script ends (the processes in reverse
# order of their start).
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Ctrl+C or a kill ends the script, and so runs the cleanup above.
trap 'exit 130' INT TERM
