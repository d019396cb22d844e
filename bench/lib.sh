# shellcheck shell=bash
# What the shell benchmarks share. Sourced once the script has set `work` to
# its temporary directory: at exit, the processes that the script started in
# the background and that still run are stopped (no others), and $work is
# removed.
: "${work:?set work before sourcing lib.sh}"

stop_jobs_and_clean_up() {
  local running
  running=$(jobs -pr)
  # shellcheck disable=SC2086 # one id a word
  [ -z "$running" ] || kill $running 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop_jobs_and_clean_up EXIT

# A loopback port that was free a moment ago; another process may take it
# before the caller listens on it.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
