#!/usr/bin/env bash
# Median round trip of a keep-alive GET through net::HttpServer (delegate that
# answers at once) beside the same GET to a private nginx serving a static
# file of the same body, measured with wrk in the same run. Loopback only;
# bounded by DURATION seconds per server (default 5).
#
#   bench/http_server_benchmark.sh build/release/bench/http_server_bench_server
set -euo pipefail

server_binary=${1:?usage: $0 <path to http_server_bench_server>}
duration=${DURATION:-5}
work=$(mktemp -d)
server_pid=""
nginx_pid=""

cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Median latency of one connection sending requests back to back, in
# microseconds.
median_us() {
  timeout $((duration + 10)) wrk -t1 -c1 -d"${duration}s" --latency "$1" |
    awk '$1 == "50%" {
      v = $2; unit = v; gsub(/[0-9.]/, "", unit); sub(/[a-z]+$/, "", v)
      factor = (unit == "us") ? 1 : (unit == "ms") ? 1000 : (unit == "s") ? 1000000 : 0
      printf "%.1f\n", v * factor
    }'
}

# Ours: the server prints its port, then serves until its standard input ends.
mkfifo "$work/stdin"
"$server_binary" < "$work/stdin" > "$work/port" &
server_pid=$!
exec 3> "$work/stdin"
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
ours_port=$(head -n1 "$work/port")

# nginx under its own prefix, never the system's service.
nginx_port=$(free_port)
mkdir -p "$work/www" "$work/logs"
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
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nginx_port/status" > /dev/null && break; sleep 0.1; done

ours=$(median_us "http://127.0.0.1:$ours_port/status")
theirs=$(median_us "http://127.0.0.1:$nginx_port/status")
exec 3>&-

echo "net::HttpServer median: ${ours} us"
echo "nginx median:           ${theirs} us"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours / nginx):   %.2f\n", a / b }'
