#!/usr/bin/env bash
# net::HttpServer (delegate that answers at once) beside a private nginx,
# measured with wrk in the same run:
# - median round trip of a keep-alive GET, nginx serving a static file of the
#   same body;
# - median round trip of a 10 MB request body (PUT, which nginx's DAV module
#   reads whole into a file on tmpfs before it answers);
# then, on a fresh server, its peak memory over one 10 MB echo round trip and
# its memory after refusing 100 MB of header lines on one connection.
# Loopback only; bounded by DURATION seconds per measurement (default 5).
#
#   bench/http_server_benchmark.sh build/release/bench/http_server_bench_server
set -euo pipefail

server_binary=${1:?usage: $0 <path to http_server_bench_server>}
duration=${DURATION:-5}
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

# Median latency of one connection sending requests back to back, in
# microseconds; further arguments go to wrk.
median_us() {
  timeout $((duration + 30)) wrk -t1 -c1 -d"${duration}s" --latency "$@" |
    awk '$1 == "50%" {
      v = $2; unit = v; gsub(/[0-9.]/, "", unit); sub(/[a-z]+$/, "", v)
      factor = (unit == "us") ? 1 : (unit == "ms") ? 1000 : (unit == "s") ? 1000000 : 0
      printf "%.1f\n", v * factor
    }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Ours: the server prints its port, then serves until its standard input ends.
# Sets server_pid and server_port; the server's input is descriptor 3.
start_server() {
  rm -f "$work/stdin" "$work/port"
  mkfifo "$work/stdin"
  "$server_binary" < "$work/stdin" > "$work/port" &
  server_pid=$!
  exec 3> "$work/stdin"
  for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
  server_port=$(head -n1 "$work/port")
}

stop_server() {
  exec 3>&-
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# A field of the server's /proc status, in KiB.
status_kib() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$server_pid/status"; }

start_server

# nginx under its own prefix, never the system's service.
nginx_port=$(free_port)
mkdir -p "$work/www/upload" "$work/logs" "$work/body"
printf '%s' '{"value":null}' > "$work/www/status"
cat > "$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  default_type application/json;
  client_body_temp_path $work/body;
  client_max_body_size 20m;
  client_body_buffer_size 16m;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location /upload/ { dav_methods PUT; }
  }
}
CONF
# Without the server's input, so that closing it ends the server.
nginx -p "$work" -c "$work/nginx.conf" 3>&- &
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nginx_port/status" > /dev/null && break; sleep 0.1; done

ours=$(median_us "http://127.0.0.1:$server_port/status")
theirs=$(median_us "http://127.0.0.1:$nginx_port/status")
echo "GET /status median: net::HttpServer ${ours} us, nginx ${theirs} us, ratio $(ratio "$ours" "$theirs")"

body_size=$((10 * 1024 * 1024))
head -c "$body_size" /dev/zero | tr '\0' 'x' > "$work/body.bin"
cat > "$work/put.lua" <<LUA
wrk.method = "PUT"
local file = io.open("$work/body.bin", "rb")
wrk.body = file:read("*a")
file:close()
LUA
ours=$(median_us -s "$work/put.lua" "http://127.0.0.1:$server_port/upload/body")
theirs=$(median_us -s "$work/put.lua" "http://127.0.0.1:$nginx_port/upload/body")
echo "PUT 10 MB median:   net::HttpServer ${ours} us, nginx ${theirs} us, ratio $(ratio "$ours" "$theirs")"
stop_server

start_server
before=$(status_kib VmRSS)
curl -sf --data-binary @"$work/body.bin" -o "$work/echoed" "http://127.0.0.1:$server_port/echo"
cmp -s "$work/body.bin" "$work/echoed" || { echo "the echo differs from the body" >&2; exit 1; }
peak=$(status_kib VmHWM)
echo "10 MB echo round trip: resident ${before} KiB before, peak ${peak} KiB," \
  "$(status_kib VmRSS) KiB after; peak growth $(ratio $((peak - before)) $((body_size / 1024))) x the message"

python3 - "$server_port" <<'PY'
import socket, sys
client = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
client.sendall(b"GET / HTTP/1.1\r\n")
line = b"X-Filler: 0123456789abcdef0123456789abcdef\r\n"
chunk = line * (1024 * 1024 // len(line))
try:
    for _ in range(100):
        client.sendall(chunk)
except OSError:
    pass
reply = client.recv(4096).split(b"\r\n", 1)[0].decode()
print("100 MB of header lines answered with:", reply or "(nothing)")
PY
echo "after the flood: resident $(status_kib VmRSS) KiB, peak $(status_kib VmHWM) KiB"
stop_server
