#!/usr/bin/env bash
# The cloud server's measurements (docs/cloud.md): load on SQLite and PostgreSQL, SIGKILL in a
# save load, PostgreSQL restarted under load. Needs a release build; takes about 4 minutes.
# Runs itself inside a throwaway PostgreSQL cluster. Everything stays on 127.0.0.1.
#   bench/cloud/measure.sh [seconds per load run, default 30]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build/release}
if [ -z "${TELLOMI_TEST_POSTGRES:-}" ]; then
  exec "$root/server/tests/with_postgres.sh" "$0" "$@"
fi
secs=${1:-30}
server=$build/server/tellomi-cloud
load=$build/server/cloud_load
work=$(mktemp -d /tmp/tellomi-cloud-measure.XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
port=18390
common=(--listen 127.0.0.1 --port $port --threads 32 --login-burst 100000)
as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)

start() {  # start BACKEND-ARGS...; sets pid
  "$server" "${common[@]}" "$@" >"$work/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do grep -q listening "$work/server.log" && return 0; sleep 0.05; done
  echo "server did not start"; cat "$work/server.log"; exit 1
}
count_sqlite() { python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('select count(*) from records').fetchone()[0])" "$1"; }
count_pg() { psql "$TELLOMI_TEST_POSTGRES" -tAc "select count(*) from records"; }

echo "== load, ${secs} s each, 32 connections, 64 users"
for backend in sqlite postgres; do
  if [ $backend = sqlite ]; then start --sqlite "$work/load.db"; else start --postgres "$TELLOMI_TEST_POSTGRES"; fi
  for mode in query save; do
    echo "-- $backend $mode"
    "$load" --port $port --mode $mode --seconds "$secs" --connections 32 --users 64 2>/dev/null | head -3
  done
  kill $pid; wait $pid 2>/dev/null
done

echo "== SIGKILL in the middle of a save load"
for backend in sqlite postgres; do
  if [ $backend = sqlite ]; then
    start --sqlite "$work/kill.db"; before=0
  else
    start --postgres "$TELLOMI_TEST_POSTGRES"; before=$(count_pg)
  fi
  "$load" --port $port --mode save --seconds 8 --connections 32 --users 32 >"$work/kill.out" 2>"$work/kill.err" &
  lp=$!
  for _ in $(seq 600); do grep -q running "$work/kill.err" && break; sleep 0.05; done
  sleep 2
  kill -9 $pid; wait $pid 2>/dev/null
  wait $lp
  acked=$(awk '/acknowledged saves/ {print $3 + $5}' "$work/kill.out" | tr -d '(')
  if [ $backend = sqlite ]; then after=$(count_sqlite "$work/kill.db"); else after=$(count_pg); fi
  stored=$((after - before))
  echo "-- $backend: acknowledged $acked, stored $stored: $([ "$stored" -ge "$acked" ] && echo 'none lost' || echo 'LOST SAVES')"
  grep "^answers" "$work/kill.out"
done

echo "== PostgreSQL restarted under load"
start --postgres "$TELLOMI_TEST_POSTGRES"
"$load" --port $port --mode mixed --seconds 14 --connections 32 --users 32 >"$work/restart.out" 2>"$work/restart.err" &
lp=$!
for _ in $(seq 600); do grep -q running "$work/restart.err" && break; sleep 0.05; done
sleep 4
"${as[@]}" "$TELLOMI_TEST_PGBIN/pg_ctl" -D "$TELLOMI_TEST_PGDATA" -m fast -w restart >/dev/null
echo "-- restarted at ~4 s"
wait $lp
cat "$work/restart.out"
kill -0 $pid 2>/dev/null && echo "-- server still running after the restart" || echo "-- SERVER GONE"
kill $pid; wait $pid 2>/dev/null
