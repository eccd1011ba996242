#!/usr/bin/env bash
# Synthesises every sound effect and music loop of the game with sox into assets/audio/.
# The results are committed: the build never needs sox. Rerun after changing a recipe.
# Output: Ogg Vorbis, 22050 Hz mono. `-R` keeps the noise generator repeatable, so a rerun
# gives the same sounds.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="$ROOT/assets/audio"
RATE=22050
QUALITY=3
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"

command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 1; }
sox -h 2>/dev/null | grep -qw vorbis || { echo "sox lacks Ogg Vorbis support" >&2; exit 1; }

# ---- helpers ---------------------------------------------------------------------------------

# gen FILE SOX-ARGS...: a new mono clip in the work dir from the null input.
gen() {
  local f=$1
  shift
  sox -R -V1 -n -r "$RATE" -c 1 -b 16 "$TMP/$f" "$@"
}
# fx IN OUT EFFECTS...: run effects on a work file.
fx() {
  local in=$1 out=$2
  shift 2
  sox -R -V1 "$TMP/$in" "$TMP/$out" "$@"
}
# mix OUT IN...: sum work files (each may be shorter; sox pads with silence).
mix() {
  local out=$1
  shift
  local args=()
  for f in "$@"; do args+=("$TMP/$f"); done
  if ((${#args[@]} == 1)); then cp "${args[0]}" "$TMP/$out"; return; fi
  sox -R -V1 -m "${args[@]}" "$TMP/$out"
}
# join OUT IN...: play work files one after another.
join() {
  local out=$1
  shift
  local args=()
  for f in "$@"; do args+=("$TMP/$f"); done
  sox -R -V1 "${args[@]}" "$TMP/$out"
}
# at IN OUT SECONDS: delay a work file.
at() { fx "$1" "$2" pad "$3"; }
# silence FILE SECONDS
silence() { gen "$1" trim 0 "$2"; }
# finish NAME IN [PEAK_DB]: normalise and write the committed .ogg.
finish() {
  local name=$1 in=$2 peak=${3:--3}
  sox -R -V1 "$TMP/$in" -C "$QUALITY" "$OUT/$name.ogg" norm "$peak"
  echo "  $name.ogg ($(soxi -D "$OUT/$name.ogg" | cut -c1-5) s)"
}
calc() { awk "BEGIN { printf \"%.4f\", $* }"; }

# semi NOTE: semitones from A4, the form sox takes as %N ("C5" -> 3, "F#3" -> -15).
semi() {
  local letter=${1:0:1} rest=${1:1} base acc=0
  case $letter in
    C) base=-9 ;; D) base=-7 ;; E) base=-5 ;; F) base=-4 ;; G) base=-2 ;; A) base=0 ;; B) base=2 ;;
    *) echo "bad note $1" >&2; exit 1 ;;
  esac
  if [[ $rest == \#* ]]; then acc=1; rest=${rest:1}; elif [[ $rest == b* ]]; then acc=-1; rest=${rest:1}; fi
  echo $((base + acc + (rest - 4) * 12))
}

# note FILE VOICE NOTE SECONDS: one note in an instrument voice.
note() {
  local f=$1 voice=$2 n=$3 d=$4 s
  if [[ $n == R ]]; then silence "$f" "$d"; return; fi
  s=%$(semi "$n")
  case $voice in
    pluck) gen "$f" synth "$d" pluck "$s" fade 0.005 "$d" 0.04 ;;
    bell) gen "$f" synth "$d" sine "$s" sine mix "%$(($(semi "$n") + 12))" fade 0.005 "$d" "$(calc "$d*0.9")" ;;
    soft) gen "$f" synth "$d" sine "$s" fade 0.03 "$d" "$(calc "$d*0.5")" ;;
    bass) gen "$f" synth "$d" triangle "$s" fade 0.01 "$d" "$(calc "$d*0.4")" lowpass 600 ;;
    lead) gen "$f" synth "$d" square "$s" fade 0.005 "$d" "$(calc "$d*0.5")" lowpass 2500 gain -6 ;;
    pad) gen "$f" synth "$d" sine "$s" sine mix "%$(($(semi "$n") + 7))" fade 0.3 "$d" 0.4 gain -4 ;;
    *) echo "bad voice $voice" >&2; exit 1 ;;
  esac
}

# line OUT VOICE BEAT "NOTE:BEATS ...": a melody or bass line in one voice.
line() {
  local out=$1 voice=$2 beat=$3 i=0 parts=()
  for tok in $4; do
    note "$out.$i.wav" "$voice" "${tok%%:*}" "$(calc "${tok##*:}*$beat")"
    parts+=("$out.$i.wav")
    i=$((i + 1))
  done
  join "$out" "${parts[@]}"
}

# chord OUT VOICE SECONDS NOTE...: notes sounding together.
chord() {
  local out=$1 voice=$2 d=$3 i=0 parts=()
  shift 3
  for n in "$@"; do
    note "$out.$i.wav" "$voice" "$n" "$d"
    parts+=("$out.$i.wav")
    i=$((i + 1))
  done
  mix "$out" "${parts[@]}"
}

# sweep OUT SECONDS F1 F2 [NOISE]: noise whose band moves from F1 to F2 Hz (a whoosh).
sweep() {
  local out=$1 d=$2 f1=$3 f2=$4 kind=${5:-pinknoise} steps=8 parts=() seg f off
  seg=$(calc "$d/$steps*2")
  for i in $(seq 0 $((steps - 1))); do
    f=$(calc "$f1+($f2-$f1)*$i/($steps-1)")
    off=$(calc "$d*$i/$steps")
    gen "$out.$i.a.wav" synth "$seg" "$kind" band "$f" "$(calc "$f*0.6")" fade h "$(calc "$seg/2")" "$seg" "$(calc "$seg/2")"
    at "$out.$i.a.wav" "$out.$i.wav" "$off"
    parts+=("$out.$i.wav")
  done
  mix "$out" "${parts[@]}"
}

# Random moments are drawn in this shell, never inside $(...), where bash reseeds RANDOM.
# hits OUT IN "SECONDS ...": copies of one sound at the given moments.
hits() {
  local out=$1 in=$2 i=0 parts=()
  for t in $3; do
    at "$in" "$out.$i.wav" "$t"
    parts+=("$out.$i.wav")
    i=$((i + 1))
  done
  mix "$out" "${parts[@]}"
}

# voice OUT SECONDS F1 F2 FORMANT: a vowel-like syllable gliding from F1 to F2 Hz.
voice() {
  local out=$1 d=$2 f1=$3 f2=$4 formant=$5
  gen "$out" synth "$d" sawtooth "$f1-$f2" band "$formant" 500 band "$(calc "$formant*2.2")" 900 \
    fade q 0.02 "$d" "$(calc "$d*0.4")"
}

echo "Writing sounds to $OUT"

# ---- interface -------------------------------------------------------------------------------

gen b1.wav synth 0.07 sine 1500-900 fade 0.002 0.07 0.06
finish button b1.wav -4

gen c1.wav synth 0.09 square 988 lowpass 5000 fade 0 0.09 0.01
gen c2.wav synth 0.35 square 1319 lowpass 5000 fade 0 0.35 0.3
join c3.wav c1.wav c2.wav
finish coin c3.wav -5

chord s1.wav bell 0.9 G6 D7
gen s2.wav synth 0.9 sine 4186 fade 0 0.9 0.85 gain -8
at s2.wav s3.wav 0.08
chord s4.wav bell 0.8 B6
at s4.wav s5.wav 0.16
mix s6.wav s1.wav s3.wav s5.wav
finish star_appear s6.wav -4

# ---- music -----------------------------------------------------------------------------------

# Gentle loop in C: 8 bars at 96 bpm (20 s), melody over a plucked bass and a soft pad.
BEAT=0.625
line m1.wav pluck $BEAT "E5:1 G5:1 C6:1 G5:1  B5:1.5 A5:0.5 G5:1 D5:1  C6:1 B5:0.5 A5:0.5 E5:2  F5:1 A5:1 C6:1 A5:1
  G5:1.5 E5:0.5 C5:1 E5:1  F5:1 A5:0.5 G5:0.5 F5:1 C5:1  D5:1 G5:1 B5:1 D6:1  C6:3 R:1"
line m2.wav bass $BEAT "C3:2 G2:2 G2:2 D3:2 A2:2 E3:2 F2:2 C3:2 C3:2 G2:2 F2:2 C3:2 G2:2 D3:2 C3:2 G2:2"
bar=$(calc "4*$BEAT")
chord p1.wav pad "$bar" C4 E4
chord p2.wav pad "$bar" B3 D4
chord p3.wav pad "$bar" A3 C4
chord p4.wav pad "$bar" A3 F4
join m3.wav p1.wav p2.wav p3.wav p4.wav p1.wav p4.wav p2.wav p1.wav
fx m3.wav m4.wav gain -8
mix m5.wav m1.wav m2.wav m4.wav
finish bg_1 m5.wav -4

# Second loop in G: 8 bars at 88 bpm (22 s), bell melody, walking bass.
BEAT=0.682
line n1.wav bell $BEAT "D5:1 G5:1 B5:1.5 A5:0.5  G5:1 E5:1 B4:2  C5:1 E5:1 G5:1 E5:1  D5:1 F#5:1 A5:2
  B5:1 A5:0.5 G5:0.5 D5:2  C5:1 E5:1 A5:1.5 G5:0.5  F#5:1 D5:1 E5:1 F#5:1  G5:3 R:1"
line n2.wav bass $BEAT "G2:1 B2:1 D3:1 B2:1  E2:1 G2:1 B2:1 G2:1  C3:1 E3:1 G3:1 E3:1  D3:1 F#3:1 A3:1 F#3:1
  G2:1 B2:1 D3:1 B2:1  C3:1 E3:1 A2:1 C3:1  D3:1 A2:1 D3:1 F#3:1  G2:2 D3:2"
fx n1.wav n3.wav gain -2
mix n4.wav n3.wav n2.wav
finish bg_2 n4.wav -4

# Dance loop, 4 bars at 128 bpm: kick, hats, bass and a square lead. Also the ad-break music.
BEAT=0.46875
gen k1.wav synth 0.16 sine 140-40 fade 0 0.16 0.12
gen k2.wav synth 0.03 whitenoise highpass 7000 fade 0 0.03 0.025 gain -8
at k2.wav k3.wav "$(calc "$BEAT/2")"
mix k4.wav k1.wav k3.wav
fx k4.wav k5.wav pad 0 "$(calc "$BEAT-0.16")"
fx k5.wav k6.wav trim 0 "$BEAT" repeat 15
line d1.wav bass $(calc "$BEAT/2") "A2:1 A3:1 A2:1 A3:1 A2:1 A3:1 A2:1 A3:1  F2:1 F3:1 F2:1 F3:1 F2:1 F3:1 F2:1 F3:1
  C3:1 C4:1 C3:1 C4:1 C3:1 C4:1 C3:1 C4:1  G2:1 G3:1 G2:1 G3:1 G2:1 G3:1 G2:1 G3:1"
line d2.wav lead $(calc "$BEAT/2") "E5:2 A5:1 E5:1 C6:2 B5:1 A5:1  F5:2 A5:1 C6:1 A5:2 F5:2  G5:2 C6:1 G5:1 E6:2 D6:1 C6:1
  B5:2 D6:1 B5:1 G5:2 B5:2"
mix d3.wav k6.wav d1.wav d2.wav
finish dance d3.wav -3

# Ad-break jingle: quick rising arpeggio and a bright chord.
line a1.wav pluck 0.11 "C5:1 E5:1 G5:1 C6:1 E6:1"
chord a2.wav bell 1.0 C6 E6 G6
join a3.wav a1.wav a2.wav
finish ads a3.wav -4

# ---- win, lose, chapter end ------------------------------------------------------------------

line w1.wav pluck 0.13 "C5:1 E5:1 G5:1 C6:1 G5:1 C6:1"
chord w2.wav bell 1.1 C5 E5 G5 C6
join w3.wav w1.wav w2.wav
line w4.wav bass 0.39 "C3:2 G2:2 C3:3"
mix w5.wav w3.wav w4.wav
finish win w5.wav -3

line g1.wav soft 0.4 "G4:1 F#4:1 F4:1 E4:3"
gen g2.wav synth 1.4 triangle %-33 fade 0.02 1.4 0.8 gain -6
at g2.wav g3.wav 1.2
mix g4.wav g1.wav g3.wav
fx g4.wav g5.wav tremolo 5 30
finish game_over g5.wav -4

# Applause: many short claps scattered over two seconds.
gen cl1.wav synth 0.04 whitenoise band 1800 1200 fade 0 0.04 0.035
times=""
RANDOM=7
for i in $(seq 1 40); do r=$((RANDOM % 2000)); times+="$(calc "$r/1000") "; done
hits cl2.wav cl1.wav "$times"
fx cl2.wav cl3.wav fade 0.1 2.2 0.6
finish clap cl3.wav -5

# Chapter cheer: a crowd's "yay" (filtered noise swell) over a fanfare chord.
gen e1.wav synth 1.8 pinknoise band 900 700 tremolo 9 40 fade 0.15 1.8 0.9
voice e2.wav 0.9 320 420 800
voice e3.wav 0.9 360 470 900
mix e4.wav e2.wav e3.wav
line e5.wav lead 0.14 "G5:1 C6:1 E6:1"
chord e6.wav bell 1.3 C5 G5 C6 E6
join e7.wav e5.wav e6.wav
mix e8.wav e1.wav e4.wav e7.wav
finish end_chapter e8.wav -3

# ---- fireworks -------------------------------------------------------------------------------

gen f1.wav synth 0.9 sine 600-2400 fade 0.05 0.9 0.2 gain -6
sweep f2.wav 0.9 800 3000 whitenoise
mix f3.wav f1.wav f2.wav
finish firework_fly f3.wav -6

gen f4.wav synth 0.7 brownnoise lowpass 900 fade 0 0.7 0.6
gen f5.wav synth 0.02 whitenoise highpass 3000 fade 0 0.02 0.015
RANDOM=11
times=""
for i in $(seq 1 18); do r=$((RANDOM % 1100)); times+="$(calc "0.15+$r/1000") "; done
hits f6.wav f5.wav "$times"
mix f7.wav f4.wav f6.wav
finish firework_active f7.wav -3

at f7.wav f8.wav 0.8
mix f9.wav f3.wav f8.wav
finish firework f9.wav -3

# ---- explosions ------------------------------------------------------------------------------

gen x1.wav synth 1.2 brownnoise lowpass 500 fade 0 1.2 1.1
gen x2.wav synth 0.6 sine 80-30 fade 0 0.6 0.5
mix x3.wav x1.wav x2.wav
fx x3.wav x4.wav overdrive 10
finish boom x4.wav -2

gen x5.wav synth 0.8 whitenoise lowpass 1800 fade 0 0.8 0.75
gen x6.wav synth 0.025 whitenoise bandpass 2500 1000 fade 0 0.025 0.02
hits x7.wav x6.wav "0.1 0.18 0.22 0.31 0.4 0.47 0.55"
mix x8.wav x5.wav x7.wav x2.wav
finish explode x8.wav -2

gen x9.wav synth 0.12 whitenoise highpass 1500 fade 0 0.12 0.11
gen x10.wav synth 0.1 sine 900-200 fade 0 0.1 0.08
mix x11.wav x9.wav x10.wav
finish ball_explode x11.wav -3

# ---- balls, blocks, glass, springs -----------------------------------------------------------

gen o1.wav synth 0.09 sine 190-80 fade 0 0.09 0.08
finish ball_collision o1.wav -4

gen o2.wav synth 0.05 sine 1100-800 fade 0 0.05 0.045
gen o3.wav synth 0.02 whitenoise bandpass 3000 1500 fade 0 0.02 0.018 gain -6
mix o4.wav o2.wav o3.wav
finish ball_v_ball o4.wav -5

gen o5.wav synth 0.25 sine 280-520 tremolo 30 50 fade 0 0.25 0.2
finish obj_v_balloon o5.wav -5

gen o6.wav synth 0.07 sine 520-380 fade 0 0.07 0.065
gen o7.wav synth 0.04 pinknoise bandpass 1200 600 fade 0 0.04 0.035
mix o8.wav o6.wav o7.wav
finish obj_v_obj o8.wav -4

gen o9.wav synth 0.35 sine 3200 sine mix 4700 fade 0 0.35 0.33
finish obj_v_glass o9.wav -6

# Shattering: a bright noise burst with scattered high chimes; three variants.
for v in 1 2 3; do
  RANDOM=$((20 + v))
  gen gl$v.a.wav synth 0.5 whitenoise highpass 2500 fade 0 0.5 0.45
  parts=(gl$v.a.wav)
  for i in 1 2 3 4 5 6; do
    f=$((2600 + RANDOM % 3200))
    gen gl$v.c$i.wav synth 0.3 sine "$f" fade 0 0.3 0.28 gain -6
    r=$((RANDOM % 300))
    at gl$v.c$i.wav gl$v.d$i.wav "$(calc "$r/1000")"
    parts+=(gl$v.d$i.wav)
  done
  mix gl$v.wav "${parts[@]}"
  finish break_glass_$v gl$v.wav -3
done

gen sp1.wav synth 0.5 sine 180-620 tremolo 18 70 fade 0 0.5 0.3
finish spring sp1.wav -4

gen t1.wav synth 0.6 sine 300-1800 fade 0.02 0.6 0.25
fx t1.wav t2.wav phaser 0.8 0.74 3 0.4 2 -t
finish teleport t2.wav -4

# ---- water and cups --------------------------------------------------------------------------

gen wa1.wav synth 0.5 whitenoise bandpass 900 700 fade 0 0.5 0.45
gen wa2.wav synth 0.1 sine 350-1100 fade 0 0.1 0.05
mix wa3.wav wa1.wav wa2.wav
finish water wa3.wav -4

gen wa4.wav synth 0.09 sine 600-1500 fade 0 0.09 0.05
finish water_drop_home wa4.wav -5

sweep wa5.wav 2.0 400 1600 pinknoise
gen wa6.wav synth 2.0 sine 500-1200 tremolo 12 60 gain -16
mix wa7.wav wa5.wav wa6.wav
fx wa7.wav wa8.wav fade 0.2 2.0 0.3
finish water_filling wa8.wav -6

gen cu1.wav synth 0.25 sine 2100 sine mix 2900 fade 0 0.25 0.22
gen cu2.wav synth 0.06 sine 160-90 fade 0 0.06 0.05
mix cu3.wav cu1.wav cu2.wav
finish cup_drop cu3.wav -5
at cu1.wav cu4.wav 0.07
mix cu5.wav cu3.wav cu4.wav
fx cu5.wav cu6.wav pitch -300
finish cup_drop_2 cu6.wav -5

# ---- rope and figures ------------------------------------------------------------------------

sweep r1.wav 0.35 300 1800 pinknoise
finish rope_whoosh r1.wav -5

gen r2.wav synth 0.015 whitenoise highpass 2000 fade 0 0.015 0.01
gen r3.wav synth 0.08 sine 1600-1200 fade 0 0.08 0.07 gain -4
mix r4.wav r2.wav r3.wav
finish rope_strap r4.wav -4
gen r5.wav synth 0.1 sine 900-500 fade 0 0.1 0.09 gain -4
mix r6.wav r2.wav r5.wav
finish rope_strap_2 r6.wav -4
at r4.wav r7.wav 0.09
fx r4.wav r8.wav pitch 300
mix r9.wav r8.wav r7.wav
finish rope_unbuckle r9.wav -4

gen h1.wav synth 0.3 sawtooth 300-900 lowpass 1500 fade 0.02 0.3 0.15
finish figure_slide h1.wav -7
gen h2.wav synth 0.45 sine 2637 sine mix 3951 fade 0 0.45 0.42
finish figure_ting h2.wav -6

# Death cries: falling tones with a little vibrato; three voices.
voice dc1.wav 0.55 700 180 900
voice dc2.wav 0.6 520 140 800
voice dc3.wav 0.5 880 260 1100
for v in 1 2 3; do
  fx dc$v.wav dc$v.b.wav tremolo 14 30
  finish death_$v dc$v.b.wav -4
done

# Laughter: four "ha" syllables; the girl laughs higher.
laugh() {
  local out=$1 base=$2 formant=$3 parts=()
  for i in 0 1 2 3; do
    voice "$out.$i.a.wav" 0.13 "$((base - i * 12))" "$((base - i * 12 - 20))" "$formant"
    at "$out.$i.a.wav" "$out.$i.wav" "$(calc "$i*0.19")"
    parts+=("$out.$i.wav")
  done
  mix "$out" "${parts[@]}"
}
laugh la1.wav 230 850
finish stick_laugh la1.wav -4
laugh la2.wav 430 1100
finish girl_laugh la2.wav -4

voice hu1.wav 0.35 420 250 750
finish stick_hurt hu1.wav -4

# Caught: a sharp grab and a two-note "gotcha".
gen ca1.wav synth 0.05 whitenoise highpass 1200 fade 0 0.05 0.045
line ca2.wav lead 0.16 "E5:1 C5:2"
at ca2.wav ca3.wav 0.08
mix ca4.wav ca1.wav ca3.wav
finish stick_caught_thief ca4.wav -4

gen wh1.wav synth 0.28 sine 1000-2300 fade 0.02 0.28 0.05
gen wh2.wav synth 0.5 sine 1500-700 fade 0.01 0.5 0.2
silence wh3.wav 0.08
join wh4.wav wh1.wav wh3.wav wh2.wav
finish stick_whistle wh4.wav -6

# Angry grumbles, three contours.
voice an1.wav 0.45 150 110 600
voice an2.wav 0.4 130 170 550
voice an3.wav 0.5 170 120 650
for v in 1 2 3; do
  fx an$v.wav an$v.b.wav tremolo 22 60 overdrive 6
  finish stick_angry_$v an$v.b.wav -4
done

gen sl1.wav synth 0.06 whitenoise highpass 900 fade 0 0.06 0.055
finish slap sl1.wav -2

gen sn1.wav synth 1.6 brownnoise lowpass 350 fade h 0.7 1.6 0.6
gen sn2.wav synth 1.6 sawtooth 70 lowpass 300 fade h 0.7 1.6 0.6 gain -10
mix sn3.wav sn1.wav sn2.wav
finish snoring sn3.wav -8

# Chewing and apple bites: crunchy bursts at irregular moments.
crunch() {
  local out=$1 seed=$2 n=$3 band=$4 times=""
  RANDOM=$seed
  gen "$out.a.wav" synth 0.05 whitenoise bandpass "$band" "$((band / 2))" fade 0 0.05 0.045
  for i in $(seq 1 "$n"); do r=$((RANDOM % 50)); times+="$(calc "($i-1)*0.16+$r/1000") "; done
  hits "$out" "$out.a.wav" "$times"
}
for v in 1 2 3; do
  crunch ch$v.wav $((30 + v)) $((2 + v)) $((1200 + v * 300))
  finish chew_$v ch$v.wav -5
  crunch ap$v.wav $((40 + v)) 2 $((2800 + v * 400))
  finish eat_apple_$v ap$v.wav -4
done

gen fa1.wav synth 1.2 sine 1500-300 fade 0 1.2 0.2
finish falling fa1.wav -8

gen mo1.wav synth 1.5 sawtooth 620 bend 0.2,80,0.4 0.8,-120,0.5 bandpass 1200 600 fade 0.2 1.5 0.4
finish mosquito mo1.wav -12

gen gr1.wav synth 0.09 pinknoise highpass 1500 fade 0 0.09 0.08
hits gr2.wav gr1.wav "0 0.35 0.7 1.05"
finish walk_grass gr2.wav -4

sweep th1.wav 0.25 500 1500 pinknoise
fx sl1.wav th2.wav pad 0.25
mix th3.wav th1.wav th2.wav
finish slipper_throw th3.wav -3

# ---- alarms and hazards ----------------------------------------------------------------------

gen al1.wav synth 0.25 square 880 lowpass 3000
gen al2.wav synth 0.25 square 660 lowpass 3000
join al3.wav al1.wav al2.wav al1.wav al2.wav al1.wav al2.wav
finish alarm al3.wav -10

# Ambulance wail: up and down twice.
gen si1.wav synth 0.5 sine 650-1250
gen si2.wav synth 0.5 sine 1250-650
join si3.wav si1.wav si2.wav si1.wav si2.wav
fx si3.wav si4.wav fade 0.05 2.0 0.1
finish siren si4.wav -9

gen la1z.wav synth 0.25 square 2200-250 lowpass 4000 fade 0 0.25 0.1
finish laser la1z.wav -9

gen sa1.wav synth 1.0 sawtooth 110 tremolo 28 50 overdrive 8 lowpass 3000
finish saw sa1.wav -10

gen fi1.wav synth 2.0 brownnoise lowpass 600 gain -6
gen fi2.wav synth 0.012 whitenoise bandpass 2000 1500 fade 0 0.012 0.01
RANDOM=5
times=""
for i in $(seq 1 30); do r=$((RANDOM % 1950)); times+="$(calc "$r/1000") "; done
hits fi3.wav fi2.wav "$times"
mix fi4.wav fi1.wav fi3.wav
fx fi4.wav fi5.wav trim 0 2.0
finish fire fi5.wav -10

total=$(du -cb "$OUT"/*.ogg | tail -n 1 | cut -f1)
echo "Done: $(ls "$OUT"/*.ogg | wc -l) clips, $((total / 1024)) KiB"
