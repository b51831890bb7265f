#!/bin/sh
# Makes the game's sounds with sox: short, soft, bright tones (22 kHz mono WAV; the music OGG).
#   make_sounds.sh <sox> <out folder>
# The names are the files the audio table's paths name under bundle_resources/assets/audio/.
set -eu
SOX="$1"
OUT="$2"
# Made afresh each time, so a sound taken out of this script leaves no file behind.
rm -rf "$OUT"
TMP="$OUT/.parts"
mkdir -p "$TMP"
gen() { out="$1"; shift; "$SOX" -q -n -r 22050 -c 1 -b 16 "$out" "$@"; }
# note <file> <length> <pitch>: a plucked note that dies away
note() { gen "$1" synth "$2" pluck "$3" fade 0 "$2" "$(echo "$2" | awk '{print $1 * 0.8}')"; }
join() { out="$1"; shift; "$SOX" -q "$@" "$out"; }

gen "$OUT/button.wav" synth 0.06 sine 1400-900 fade q 0.002 0.06 0.05 vol 0.7
gen "$OUT/ball_hit.wav" synth 0.09 pluck E6 fade 0 0.09 0.07 vol 0.8
gen "$OUT/shoot.wav" synth 0.07 sine 420-900 fade q 0.003 0.07 0.05 vol 0.6
gen "$OUT/pickup.wav" synth 0.16 sine 880-1760 fade q 0.005 0.16 0.1 vol 0.7
gen "$OUT/select.wav" synth 0.12 sine 1046.5 sine mix 1568 fade q 0.003 0.12 0.08 vol 0.6
gen "$OUT/new_line.wav" synth 0.3 pinknoise lowpass 900 fade q 0.1 0.3 0.18 vol 0.5
gen "$OUT/laser.wav" synth 0.35 square 1800-220 vol 0.25 lowpass 3000 fade q 0.005 0.35 0.2
gen "$OUT/scatter.wav" synth 0.3 sine 500-1500 tremolo 24 60 fade q 0.005 0.3 0.15 vol 0.5
gen "$OUT/recall.wav" synth 0.3 sine 1200-300 fade q 0.01 0.3 0.15 vol 0.5
# Breaking: a bright pluck over a short crunch of noise.
gen "$TMP/crunch.wav" synth 0.14 whitenoise bandpass 2500 1200h fade q 0.002 0.14 0.12 vol 0.5
note "$TMP/pop.wav" 0.14 A5
"$SOX" -q -m "$TMP/crunch.wav" "$TMP/pop.wav" "$OUT/block_break.wav"
# Boom: a low thump with a rumble.
gen "$TMP/thump.wav" synth 0.5 sine 160-40 fade q 0.002 0.5 0.45 vol 0.9
gen "$TMP/rumble.wav" synth 0.6 brownnoise lowpass 500 fade q 0.002 0.6 0.55 vol 0.8
"$SOX" -q -m "$TMP/thump.wav" "$TMP/rumble.wav" "$OUT/boom.wav" norm -2
# Coins: two quick high notes.
note "$TMP/c1.wav" 0.07 B5
note "$TMP/c2.wav" 0.22 E6
join "$OUT/coins.wav" "$TMP/c1.wav" "$TMP/c2.wav"
# Stars: one bell-like ding each.
gen "$OUT/star.wav" synth 0.4 sine 1318.5 sine mix 2637 fade q 0.002 0.4 0.36 vol 0.6
# Win: a rising major arpeggio; three stars end on a held chord.
note "$TMP/w1.wav" 0.12 C5; note "$TMP/w2.wav" 0.12 E5; note "$TMP/w3.wav" 0.12 G5; note "$TMP/w4.wav" 0.5 C6
join "$OUT/level_win.wav" "$TMP/w1.wav" "$TMP/w2.wav" "$TMP/w3.wav" "$TMP/w4.wav"
gen "$TMP/chord.wav" synth 0.9 pluck C6 pluck mix E6 pluck mix G6 fade 0 0.9 0.7 vol 0.8
join "$OUT/three_star.wav" "$TMP/w1.wav" "$TMP/w2.wav" "$TMP/w3.wav" "$TMP/chord.wav"
# Fail: a slow falling minor line.
note "$TMP/f1.wav" 0.2 G4; note "$TMP/f2.wav" 0.2 Eb4; note "$TMP/f3.wav" 0.6 C4
join "$OUT/level_fail.wav" "$TMP/f1.wav" "$TMP/f2.wav" "$TMP/f3.wav"
# Music: four soft chords of two seconds with a plucked line over them, as a seamless loop.
i=0
for chord in "C4 E4 G4 E5" "A3 C4 E4 C5" "F3 A3 C4 A4" "G3 B3 D4 B4"; do
  set -- $chord
  gen "$TMP/pad$i.wav" synth 2 sine "$1" sine mix "$2" sine mix "$3" fade q 0.3 2 0.3 vol 0.25
  note "$TMP/m${i}a.wav" 0.5 "$4"; note "$TMP/m${i}b.wav" 0.5 "$3"; note "$TMP/m${i}c.wav" 1 "$4"
  join "$TMP/line$i.wav" "$TMP/m${i}a.wav" "$TMP/m${i}b.wav" "$TMP/m${i}c.wav"
  "$SOX" -q -m "$TMP/pad$i.wav" "$TMP/line$i.wav" "$TMP/bar$i.wav"
  i=$((i + 1))
done
"$SOX" -q "$TMP/bar0.wav" "$TMP/bar1.wav" "$TMP/bar2.wav" "$TMP/bar3.wav" -C 3 "$OUT/music_loop.ogg" norm -6
rm -rf "$TMP"
