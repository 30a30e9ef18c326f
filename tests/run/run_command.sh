#!/usr/bin/env bash
# The README's run command itself, as a newcomer runs it: scripts/run on a
# virtual display of its own with a fresh program home, the first
# administrator set through --admin-password=, logged in from the command
# line; the main window must show on the display. Then the same on the
# database that run made, and the one line that a missing display gives.
#
#   run_command.sh SOURCE_DIR BUILD_DIR MAIN_WINDOW_TITLE
set -uo pipefail
src=$1
build=$2
title=$3

work=$(mktemp -d /tmp/orvelt-run.XXXXXX)
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/run*.log; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
  exit 1
}

# Without a display: one line saying so and how to get one, nothing started.
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$src/scripts/run" \
    >"$work/nodisplay.out" 2>"$work/nodisplay.err"; then
  fail "scripts/run started without a display"
fi
[ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] && grep -q "xvfb-run" "$work/nodisplay.err" \
  || fail "without a display scripts/run said: $(cat "$work/nodisplay.err")"

# A display of its own; Xvfb picks a free number and writes it down.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# A fresh home: the shipped one without anything a run writes into it.
mkdir -p "$work/home" "$work/config"
cp -r "$src/home/." "$work/home/"
rm -rf "$work/home/DAT/"*.db* "$work/home/LOG/"*.log "$work/home/CFG/Update"
export ORVELT_HOME="$work/home" XDG_CONFIG_HOME="$work/config" ORVELT_BUILD="$build"
unset ORVELT_ADMIN_PASSWORD

# Starts scripts/run with the arguments, waits until the main window is on
# the display (the first-administrator prompt must not be), then ends it.
start_and_see() {
  local name=$1
  shift
  timeout 240 "$src/scripts/run" "$@" >"$work/run-$name.log" 2>&1 &
  program=$!
  local id=""
  for _ in $(seq 240); do
    kill -0 "$program" 2>/dev/null || fail "$name: the program ended before its main window showed"
    local tree
    tree=$(xwininfo -root -tree 2>/dev/null)
    if grep -qF '"新数据库"' <<<"$tree"; then
      fail "$name: the program asks for a first administrator"
    fi
    id=$(grep -F "\"$title\"" <<<"$tree" | awk '{print $1}' | head -n1)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then break; fi
    id=""
    sleep 0.5
  done
  [ -n "$id" ] || fail "$name: no main window \"$title\" on $DISPLAY within two minutes"
  echo "$name: main window $id shown"
  kill -TERM "$program"
  wait "$program" 2>/dev/null
  program=""
}

password="Newcomer1"
start_and_see "new database" "--admin-password=$password" "ROOT/$password"
[ -f "$work/home/DAT/orvelt.db" ] || fail "the first run made no database in the home"
start_and_see "existing database" "ROOT/$password"
echo "the run command starts the program, twice"

# A shared catalogue as the README sets one up: an empty UTF-8 database with
# the C collation on the PostgreSQL test cluster, named in orvelt.ini; the
# first start makes its tables and first administrator.
[ -n "${ORVELT_TEST_PG:-}" ] ||
  fail "ORVELT_TEST_PG is not set: run the tests through scripts/test, which starts the PostgreSQL test cluster"
pgdb="orvelt_run_$$"
psql "$ORVELT_TEST_PG" -v ON_ERROR_STOP=1 -q \
  -c "CREATE DATABASE $pgdb ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0" \
  >"$work/createdb.log" 2>&1 || fail "no database made: $(cat "$work/createdb.log")"
dropdb() { psql "$ORVELT_TEST_PG" -q -c "DROP DATABASE IF EXISTS $pgdb" >/dev/null 2>&1; }
trap 'dropdb; cleanup' EXIT
dsn=$(sed -E "s/dbname=[^ ]*/dbname=$pgdb/" <<<"$ORVELT_TEST_PG")
grep -q "dbname=$pgdb" <<<"$dsn" || dsn="$dsn dbname=$pgdb"
printf '[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=%s\r\nUID=\r\nPWD=\r\n' "$dsn" \
  >"$work/home/orvelt.ini"
start_and_see "new PostgreSQL database" "--admin-password=$password" "ROOT/$password"
workers=$(psql "$dsn" -At -c "SELECT count(*) FROM lib_worker WHERE wkr_no = 'ROOT'" 2>&1)
[ "$workers" = "1" ] || fail "the PostgreSQL database has no first administrator: $workers"
echo "and once on a shared PostgreSQL database"
