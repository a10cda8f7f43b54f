#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: the real server, never a mock.
#   scripts/test-cluster.sh start FOLDER     creates a cluster in FOLDER (when it has none) and starts it,
#                                            listening only on a Unix socket in FOLDER; prints the
#                                            environment lines the tests read (VANTREL_TEST_PG_*)
#   scripts/test-cluster.sh stop FOLDER      stops it at once (as a power cut would), keeping its files
#   scripts/test-cluster.sh restart FOLDER   starts a stopped cluster again
# The server refuses to run as root: as root (CI), the cluster belongs to the postgres user (or nobody).
# Its administrator, vantrel_admin, may sign in without a password through the socket; every other role
# signs in with a scram-sha-256 password, so the tests of a wrong password meet the server's real answer.
set -euo pipefail

command="${1:?usage: test-cluster.sh start|stop|restart FOLDER}"
folder="${2:?usage: test-cluster.sh start|stop|restart FOLDER}"
PG_BIN="${VANTREL_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}"
[ -x "$PG_BIN/initdb" ] || { echo "PostgreSQL's server programs are missing (Debian package postgresql)." >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        local owner=postgres
        getent passwd postgres >/dev/null || owner=nobody
        chown "$owner" "$folder"
        runuser -u "$owner" -- "$@"
    else
        "$@"
    fi
}

start_server() {
    # A private socket folder: no port on the machine is taken, and parallel runs never meet. The
    # benchmark asks for a loopback port too (VANTREL_TEST_CLUSTER_TCP_PORT), as a station's network is.
    local listen="''" port=5432
    if [ -n "${VANTREL_TEST_CLUSTER_TCP_PORT:-}" ]; then
        listen=127.0.0.1
        port="$VANTREL_TEST_CLUSTER_TCP_PORT"
    fi
    as_owner "$PG_BIN/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
        -o "-k $folder -c listen_addresses=$listen -c port=$port" start >/dev/null
}

case "$command" in
start)
    mkdir -p "$folder"
    chmod 0755 "$folder"
    if [ ! -f "$folder/data/PG_VERSION" ]; then
        # No fsync: the cluster lives as long as the test run and is thrown away after it. Commits still
        # wait for the log to be written, so a server stopped at once keeps what it committed, as a real
        # one does (the tests stop it mid-way).
        as_owner "$PG_BIN/initdb" -D "$folder/data" -U vantrel_admin -A trust -E UTF8 --locale=C.UTF-8 \
            --no-sync >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
        cat >"$folder/data/pg_hba.conf" <<'HBA'
local all vantrel_admin trust
local all all scram-sha-256
host all vantrel_admin 127.0.0.1/32 trust
host all all 127.0.0.1/32 scram-sha-256
HBA
        cat >>"$folder/data/postgresql.conf" <<'CONF'
fsync = off
full_page_writes = off
max_connections = 300
password_encryption = scram-sha-256
CONF
    fi
    start_server || { cat "$folder/server.log" >&2; exit 1; }
    echo "VANTREL_TEST_PG_HOST=$folder"
    echo "VANTREL_TEST_PG_PORT=${VANTREL_TEST_CLUSTER_TCP_PORT:-5432}"
    echo "VANTREL_TEST_PG_ADMIN=vantrel_admin"
    ;;
restart)
    start_server || { cat "$folder/server.log" >&2; exit 1; }
    ;;
stop)
    as_owner "$PG_BIN/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null
    ;;
*)
    echo "Unknown command '$command' (start, stop, restart)." >&2
    exit 2
    ;;
esac
