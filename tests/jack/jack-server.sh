# A JACK server of a test's own, with the dummy driver: sourced by the test
# scripts that run real JACK clients.
#
#   . tests/jack/jack-server.sh
#   jack_server_start NAME [RATE [PERIOD]]   # exports JACK_DEFAULT_SERVER=NAME
#   jack_client_start LOG COMMAND...         # a client in the background
#   ...
#   jack_clients_stop                        # every client started, in turn
#   jack_server_stop                         # the server last, never killed hard
#
# The server runs without realtime scheduling, so neither root nor a
# realtime group is needed. JACK keeps few servers at once: each test starts
# one under its own name and stops it before it ends, also on failure (the
# caller traps EXIT with jack_session_end).

jack_server_pid=""
jack_client_pids=()

jack_server_start() {
    local name=$1 rate=${2:-48000} period=${3:-256}
    export JACK_DEFAULT_SERVER=$name
    export JACK_NO_AUDIO_RESERVATION=1
    # A client must never start a server of its own when this one is not up.
    export JACK_NO_START_SERVER=1
    # A client timeout that a busy machine does not reach. (The synchronous
    # mode is not used: its server can hang on the way out.)
    jackd --no-realtime --timeout 5000 --name "$name" --silent \
        -d dummy -r "$rate" -p "$period" \
        >"${JACK_LOG:-/dev/null}" 2>&1 &
    jack_server_pid=$!
    # Ready once a client can list its ports.
    local deadline=$((SECONDS + 10))
    while ((SECONDS < deadline)); do
        if jack_lsp >/dev/null 2>&1; then
            return 0
        fi
        kill -0 "$jack_server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "jack-server: the server '$name' did not come up" >&2
    return 1
}

jack_client_start() {
    local log=$1
    shift
    # Explicitly the caller's standard input: a background command would get
    # an empty one, and some clients (jalv) end at its end.
    "$@" <&0 >"$log" 2>&1 &
    jack_client_pids+=("$!")
}

# Waits until PORT exists on the server (at most about 10 s).
jack_wait_port() {
    local port=$1 deadline=$((SECONDS + 10))
    while ((SECONDS < deadline)); do
        # grep reads all of it: an early exit would cut the pipe under pipefail.
        jack_lsp 2>/dev/null | grep -xF "$port" >/dev/null && return 0
        sleep 0.1
    done
    echo "jack-server: no port '$port'" >&2
    return 1
}

# Asks a process to end (TERM, then INT), waiting up to about 5 s each; a
# client that still runs is killed then, a server never.
jack_end_process() {
    local pid=$1 last=${2:-} signal tries
    for signal in TERM INT $last; do
        kill -0 "$pid" 2>/dev/null || break
        kill -"$signal" "$pid" 2>/dev/null || true
        for ((tries = 0; tries < 50; ++tries)); do
            kill -0 "$pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done
    # A server that does not end is left to itself rather than killed; the
    # caller is not held up by it.
    kill -0 "$pid" 2>/dev/null && echo "jack-server: process $pid did not end" >&2 && return 0
    wait "$pid" 2>/dev/null || true
}

jack_clients_stop() {
    local pid
    for pid in "${jack_client_pids[@]}"; do
        jack_end_process "$pid" KILL
    done
    jack_client_pids=()
}

jack_server_stop() {
    if [[ -n "$jack_server_pid" ]]; then
        jack_end_process "$jack_server_pid"
        jack_server_pid=""
    fi
}

# For `trap jack_session_end EXIT`: clients first, then the server.
jack_session_end() {
    jack_clients_stop
    jack_server_stop
}
