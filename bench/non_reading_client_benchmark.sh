#!/usr/bin/env bash
# The driver's memory under clients that pipeline "GET /status" without
# reading any answer: three such connections at once, each sending for
# SECONDS_PER_RUN seconds (default 10) or until it has sent 60 MB; then the same from a
# peer the allow-list does not name (127.0.0.2). For each: the driver's
# resident set before, its peak, and after the clients have gone; how long a
# /status from another client takes meanwhile; and the driver's log lines
# about refused peers. Loopback only; the script stops only the driver it
# started.
#
#   bench/non_reading_client_benchmark.sh build/release/velmoradriver/velmoradriver
set -euo pipefail

driver=${1:?usage: $0 <path to velmoradriver>}
seconds=${SECONDS_PER_RUN:-10}
work=$(mktemp -d)
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

# start_driver [driver options...]: the driver on a free port, its output in
# $work/log; sets port and driver_pid once it listens. A port taken between
# the probe and the driver's listen makes the driver exit saying so, and the
# next attempt takes a fresh one.
start_driver() {
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    "$driver" --port="$port" "$@" > "$work/log" 2>&1 &
    driver_pid=$!
    for _ in $(seq 100); do
      grep -q "was started successfully" "$work/log" && return 0
      kill -0 "$driver_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$driver_pid" 2>/dev/null || true
    wait "$driver_pid" 2>/dev/null || true
    driver_pid=""
    grep -q "port not available" "$work/log" || break
  done
  echo "the driver did not start; its output:" >&2
  cat "$work/log" >&2
  return 1
}

# run <label> <source address> [driver options...]
run() {
  local label=$1 source=$2
  shift 2
  local port
  start_driver "$@"
  python3 - "$port" "$source" "$seconds" "$driver_pid" "$label" <<'PY'
import http.client, socket, sys, threading, time

port, source, seconds, pid, label = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), sys.argv[4], sys.argv[5]

def kib(field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])

def flood(sent):
    client = socket.create_connection(("127.0.0.1", port), source_address=(source, 0))
    client.setblocking(False)
    chunk = b"GET /status HTTP/1.1\r\n\r\n" * 4096
    deadline = time.monotonic() + seconds
    total = 0
    while time.monotonic() < deadline and total < 60_000_000:
        try:
            total += client.send(chunk)
        except BlockingIOError:
            time.sleep(0.01)
        except OSError:
            break
    sent.append(total)
    client.close()

def status_ms():
    started = time.monotonic()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection.request("GET", "/status")
    connection.getresponse().read()
    connection.close()
    return (time.monotonic() - started) * 1000

before = kib("VmRSS")
sent = []
floods = [threading.Thread(target=flood, args=(sent,)) for _ in range(3)]
for thread in floods:
    thread.start()
time.sleep(min(2, seconds / 2))
during = status_ms()
for thread in floods:
    thread.join()
time.sleep(1)
print(f"{label}: sent {sum(sent) / 1e6:.1f} MB on 3 connections; resident {before} KiB before, "
      f"peak {kib('VmHWM')} KiB, {kib('VmRSS')} KiB after; /status meanwhile {during:.0f} ms")
PY
  kill "$driver_pid"
  wait "$driver_pid" 2>/dev/null || true
  driver_pid=""
  echo "$label: $(grep -c 'unauthorized access' "$work/log" || true) \"unauthorized access\" log lines"
}

run "listed peer" 127.0.0.1
run "unlisted peer" 127.0.0.2 --allowed-ips=192.0.2.1
