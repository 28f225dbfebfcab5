#!/usr/bin/env bash
# Every clip the AudioManager names, and the music loop, is a sound WAV the game can play.
exec python3 "$2/tools/audio/check_sounds.py" "$2"
