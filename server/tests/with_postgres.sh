#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster in a temporary folder, reached only
# through a unix socket there; the cluster is stopped and removed afterwards. initdb refuses to
# run as root, so as root the cluster belongs to the "postgres" user.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "with_postgres: PostgreSQL server not installed (scripts/install-deps.sh)"; exit 1; }
dir=$(mktemp -d /tmp/tellomi-pg.XXXXXX)
as=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id "$owner" >/dev/null 2>&1 || useradd --system --no-create-home "$owner"
  chown "$owner" "$dir"
  as=(runuser -u "$owner" --)
fi
chmod 700 "$dir"
cleanup() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
"${as[@]}" "$bin/initdb" -D "$dir/data" -U "$owner" --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
  || { cat "$dir/initdb.log"; exit 1; }
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
  -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=200" start >/dev/null \
  || { cat "$dir/server.log"; exit 1; }
export TELLOMI_TEST_POSTGRES="host=$dir user=$owner dbname=postgres"
export TELLOMI_TEST_PGDATA="$dir/data" TELLOMI_TEST_PGBIN="$bin"
"$@"
