#!/usr/bin/env bash
# A real LV2 host: jalv runs the plug-in, loaded from the built bundle by its
# URI, as a client of a JACK server of this test's own (dummy driver).
# jack_midiseq plays the same note at two frames of a one-second loop and
# jack_capture records the first output; the notes must sound exactly their
# frame distance apart, loop after loop.
#
# usage: jalv-jack-test.sh ONSETS_TOOL   (TAMO_BUNDLE names the bundle folder)
set -euo pipefail
onsets_tool=$1
here=$(cd "$(dirname "$0")" && pwd)
bundle=${TAMO_BUNDLE:?TAMO_BUNDLE names the bundle folder}/tamo.lv2
. "$here/../jack/jack-server.sh"

rate=48000
loop=48000
first=0
second=15000
key=37 # a short sound of one take per layer, over long before the next

work=$(mktemp -d "${TMPDIR:-/tmp}/tamo-jalv-XXXXXX")
cleanup() {
    jack_session_end
    exec 3>&- || true
    rm -rf "$work"
}
trap cleanup EXIT

# A search path of this bundle and the installed LV2 vocabularies only.
mkdir "$work/lv2"
ln -s "$bundle" "$work/lv2/tamo.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2"

JACK_LOG="$work/jackd.log" jack_server_start "tamo-jalv-test-$$" "$rate" 512

# jalv reads commands from its standard input and ends at its end: a pipe
# that stays open keeps it running.
mkfifo "$work/jalv.in"
exec 3<>"$work/jalv.in"
jack_client_start "$work/jalv.log" jalv -x -n tamo-jalv urn:tamo-drums:lv2:drums <"$work/jalv.in"
jack_wait_port tamo-jalv:out1 || { cat "$work/jalv.log" >&2; exit 1; }
jack_client_start "$work/midiseq.log" \
    jack_midiseq tamo-seq "$loop" "$first" "$key" 100 "$second" "$key" 100 </dev/null
jack_wait_port tamo-seq:out
jack_connect tamo-seq:out tamo-jalv:control

jack_capture --daemon -c 1 -b 24 -d 3 -p tamo-jalv:out1 -fn "$work/out1.wav" </dev/null
mapfile -t found < <("$onsets_tool" "$work/out1.wav")
echo "onsets at frames: ${found[*]}"
if ((${#found[@]} < 4)); then
    echo "jalv-jack-test: ${#found[@]} notes heard in 3 s, expected at least 4" >&2
    exit 1
fi
# Every pair of neighbours: the second note after the first, then the next
# loop's first after the second.
failed=0
for ((i = 1; i < ${#found[@]}; ++i)); do
    distance=$((found[i] - found[i - 1]))
    if ((distance != second - first && distance != loop - (second - first))); then
        echo "jalv-jack-test: notes $((i - 1)) and $i are $distance frames apart" >&2
        failed=1
    fi
done
((failed == 0)) && echo "$((${#found[@]})) notes, each exactly its frame distance from the last"
exit "$failed"
