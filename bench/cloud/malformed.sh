#!/usr/bin/env bash
# Malformed requests against a fresh server on 127.0.0.1: every answer must be 4xx and nothing
# may be stored. Prints a markdown table. Needs a built tellomi-cloud (BUILD, default release).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build/release}
work=$(mktemp -d /tmp/tellomi-cloud-bad.XXXXXX)
port=${PORT:-18400}
"$build/server/tellomi-cloud" --port "$port" --sqlite "$work/c.db" --hash-memory-mb 8 >"$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q listening "$work/log" && break; sleep 0.05; done
base=http://127.0.0.1:$port
reg() { curl -s --noproxy '*' -H 'Content-Type: application/json' -d "{\"name\":\"$1\",\"password\":\"password1\"}" $base/auth/register; }
A=$(reg alice); B=$(reg bob)
aid=$(echo "$A" | python3 -c 'import json,sys; print(json.load(sys.stdin)["user_id"])')
atok=$(echo "$A" | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')
bid=$(echo "$B" | python3 -c 'import json,sys; print(json.load(sys.stdin)["user_id"])')
good="{\"game_id\":\"com.tellomi.game\",\"user_id\":\"$aid\",\"data\":\"{}\"}"
big=$(python3 -c "print('{\"game_id\":\"g\",\"user_id\":\"$aid\",\"data\":\"{\\\\\"x\\\\\":\\\\\"' + 'x'*70000 + '\\\\\"}\"}')")
count() { python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('select count(*) from records').fetchone()[0])" "$work/c.db"; }
echo "| Case | Request | Status | Message |"
echo "|---|---|---|---|"
row() {  # name, curl args...
  local name=$1; shift
  local out; out=$(curl -s --noproxy '*' -o "$work/body" -w '%{http_code}' "$@")
  printf '| %s | %s | %s | %s |\n' "$name" "$REQ" "$out" "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("message",""))' "$work/body" 2>/dev/null || head -c 60 "$work/body")"
}
before=$(count)
H=(-H "Authorization: Bearer $atok")
J=(-H 'Content-Type: application/json')
REQ='POST /datas, no Authorization';                 row "no token" "${J[@]}" -d "$good" $base/datas
REQ='POST /datas, Authorization: Bearer junk';       row "bad token" -H 'Authorization: Bearer junk' "${J[@]}" -d "$good" $base/datas
REQ='POST /datas, Authorization: Basic ...';         row "other scheme" -H 'Authorization: Basic YTpi' "${J[@]}" -d "$good" $base/datas
REQ="POST /datas, user_id of another user";          row "someone else's record" "${H[@]}" "${J[@]}" -d "{\"game_id\":\"g\",\"user_id\":\"$bid\",\"data\":\"{}\"}" $base/datas
REQ='POST /datas, body {"game_id":';                 row "truncated JSON" "${H[@]}" "${J[@]}" -d '{"game_id":' $base/datas
REQ='POST /datas, empty body';                       row "empty body" "${H[@]}" "${J[@]}" -X POST $base/datas
REQ='POST /datas, body [1,2]';                       row "array body" "${H[@]}" "${J[@]}" -d '[1,2]' $base/datas
REQ='POST /datas, user_id as a number';              row "wrong type" "${H[@]}" "${J[@]}" -d "{\"game_id\":\"g\",\"user_id\":$aid,\"data\":\"{}\"}" $base/datas
REQ='POST /datas, data as an object';                row "data not text" "${H[@]}" "${J[@]}" -d "{\"game_id\":\"g\",\"user_id\":\"$aid\",\"data\":{}}" $base/datas
REQ='POST /datas, data "not json"';                  row "data not JSON" "${H[@]}" "${J[@]}" -d "{\"game_id\":\"g\",\"user_id\":\"$aid\",\"data\":\"not json\"}" $base/datas
REQ='POST /datas, game_id "../../etc"';              row "path in package" "${H[@]}" "${J[@]}" -d "{\"game_id\":\"../../etc\",\"user_id\":\"$aid\",\"data\":\"{}\"}" $base/datas
REQ="POST /datas, game_id \"x'; DROP TABLE records;--\""; row "SQL in package" "${H[@]}" "${J[@]}" -d "{\"game_id\":\"x'; DROP TABLE records;--\",\"user_id\":\"$aid\",\"data\":\"{}\"}" $base/datas
REQ='POST /datas, bytes FF FE in a string';          row "not UTF-8" "${H[@]}" "${J[@]}" --data-binary $'{"game_id":"g","user_id":"'"$aid"$'","data":"\xff\xfe"}' $base/datas
REQ='POST /datas, Content-Type: text/plain';         row "wrong content type" "${H[@]}" -H 'Content-Type: text/plain' -d "$good" $base/datas
REQ='POST /datas, 70 KB body';                       row "over 64 KB" "${H[@]}" "${J[@]}" -d "$big" $base/datas
REQ='POST /datas, Content-Length: 10000000, no body'; row "lying length" "${H[@]}" "${J[@]}" -H 'Content-Length: 10000000' -d 'x' --max-time 10 $base/datas
REQ='POST /datas, gzip Content-Encoding of junk';    row "bad encoding" "${H[@]}" "${J[@]}" -H 'Content-Encoding: gzip' -d 'notgzip' $base/datas
REQ='GET /datas/user/abc/game/g';                    row "word for an id" "${H[@]}" $base/datas/user/abc/game/g
REQ="GET /datas/user/0$aid/game/g";                  row "leading zero id" "${H[@]}" "$base/datas/user/0$aid/game/g"
REQ="GET /datas/user/$bid/game/g";                   row "another user's record" "${H[@]}" "$base/datas/user/$bid/game/g"
REQ="GET /datas/user/$aid/game/%2e%2e%2f";           row "encoded path" "${H[@]}" "$base/datas/user/$aid/game/%2e%2e%2f"
REQ="GET /datas/user/$aid/game/g, no token";         row "query without token" "$base/datas/user/$aid/game/g"
REQ='DELETE /datas';                                 row "unknown method" "${H[@]}" -X DELETE $base/datas
REQ='GET /nothing';                                  row "unknown path" $base/nothing
REQ='POST /auth/login {"name":1,"password":2}';      row "login wrong types" "${J[@]}" -d '{"name":1,"password":2}' $base/auth/login
REQ='POST /auth/register, password "short"';         row "short password" "${J[@]}" -d '{"name":"carol","password":"short"}' $base/auth/register
REQ='POST /auth/register, name with a newline';      row "control character" "${J[@]}" -d '{"name":"a\nb","password":"password1"}' $base/auth/register
REQ='POST /auth/register, name "alice" again';       row "name taken" "${J[@]}" -d '{"name":"alice","password":"password1"}' $base/auth/register
REQ='POST /auth/login, wrong password';              row "wrong password" "${J[@]}" -d '{"name":"alice","password":"password2"}' $base/auth/login
for i in $(seq 12); do curl -s --noproxy '*' -o /dev/null "${J[@]}" -d '{"name":"alice","password":"password2"}' $base/auth/login; done
REQ='POST /auth/login, 13th try in a minute';        row "login flood" "${J[@]}" -d '{"name":"alice","password":"password2"}' $base/auth/login
after=$(count)
echo
echo "records before: $before, after: $after"
