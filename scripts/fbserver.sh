#!/usr/bin/env bash
# A private Firebird 3 server on a free loopback port, for the tests.
#   fbserver.sh start DIR PASSWORD   prints "PORT PID"; the server runs as the current user
#   fbserver.sh stop DIR             stops it (TERM by its PID)
# Nothing under /etc or /var/lib is changed.
set -euo pipefail
cmd=$1 dir=$2
fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
case "$cmd" in
start)
  password=$3
  mkdir -p "$dir/root" "$dir/lock" "$dir/data"
  for f in firebird.msg plugins UDF lib plugins.conf databases.conf fbtrace.conf; do
    ln -sfn "$fbroot/$f" "$dir/root/$f"
  done
  # The character set module is copied: loaded through a symlink it is
  # refused, and every character set but NONE/OCTETS/ASCII/UTF8 goes missing.
  [ -L "$dir/root/intl" ] && rm "$dir/root/intl"
  mkdir -p "$dir/root/intl"
  cp -L "$fbroot/intl/fbintl.conf" "$fbroot/intl/libfbintl.so" "$dir/root/intl/"
  cp /var/lib/firebird/3.0/system/security3.fdb "$dir/root/security3.fdb"
  chmod 0600 "$dir/root/security3.fdb"
  port=${FB_TEST_PORT:-$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')}
  cat > "$dir/root/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $dir/root/security3.fdb
UdfAccess = None
CONF
  export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$password" |
    isql-fb -q -user SYSDBA "$dir/root/security3.fdb" >/dev/null
  nohup /usr/sbin/firebird > "$dir/server.log" 2>&1 &
  pid=$!
  echo "$pid" > "$dir/server.pid"
  echo "$port" > "$dir/server.port"
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "$port $pid"
  ;;
stop)
  if [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
  ;;
esac
