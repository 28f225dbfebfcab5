#!/usr/bin/env bash
# The sounds checked as a listener would: loudness of the effects, clipping, the music's joint and
# clips that sound alike (tools/audio/listen_check.py). Then a doctored copy of the sounds, where
# the check must find each fault. Debian's python with numpy; skipped without.
set -uo pipefail
src=$(cd "$2" && pwd)
[ -x /usr/bin/python3 ] || { echo "no /usr/bin/python3"; exit 77; }
/usr/bin/python3 "$src/tools/audio/listen_check.py" "$src"
status=$?
[ $status -eq 0 ] || exit $status
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/assets" "$tmp/tools"
cp -r "$src/assets/sounds" "$tmp/assets/sounds"
ln -s "$src/tools/audio" "$tmp/tools/audio"
/usr/bin/python3 - "$tmp/assets/sounds" <<'PY' || exit 1
import array, shutil, sys, wave
d = sys.argv[1]
def edit(name, fn):
    with wave.open(f"{d}/{name}.wav", "rb") as w:
        params, x = w.getparams(), array.array("h", w.readframes(w.getnframes()))
    x = fn(x)
    with wave.open(f"{d}/{name}.wav", "wb") as w:
        w.setparams(params)
        w.writeframes(x.tobytes())
shutil.copy(f"{d}/amazing.wav", f"{d}/exellent.wav")                       # two clips alike
edit("swap", lambda x: array.array("h", (v // 4 for v in x)))             # 12 dB quieter
edit("drop", lambda x: array.array("h", (max(-32768, min(32767, v * 8)) for v in x)))  # clipped
edit("backgroundMusic", lambda x: x[:len(x) // 2] + array.array("h", (v // 8 for v in x[len(x) // 2:])))
PY
out=$(/usr/bin/python3 "$src/tools/audio/listen_check.py" "$tmp")
status=$?
for want in "amazing and exellent sound alike" "effects differ by" "drop: clips" "across the loop's joint"; do
    if [[ $out != *"$want"* ]]; then
        echo "FAIL: the check missed a doctored fault ($want):"
        echo "$out"
        exit 1
    fi
done
[ $status -eq 1 ] || { echo "FAIL: faults found but exit status $status"; exit 1; }
echo "audio_check: ok"
