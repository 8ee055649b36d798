#!/usr/bin/env bash
# Builds every sound clip of Forward Line into assets/sounds/ from sox and espeak-ng.
#
# Needs the Debian packages sox and espeak-ng (espeak-ng pulls in espeak-ng-data,
# which holds the en-us voice and the +m3 variant used for the squad calls).
#
# Running it again rewrites the same bytes: every sox call runs with -R, which
# seeds the noise generators with a fixed value, dither is switched off (-D), and
# espeak-ng is deterministic for a fixed voice, speed and pitch. Nothing outside
# assets/sounds/ is touched, and the clips only replace the old ones once all of
# them have been built, so a failed run leaves the previous set in place.
#
# Effects and voices: mono, 16-bit, 22050 Hz. The two music loops: mono, 16-bit,
# 11025 Hz, because they carry nothing above a few kHz and a 20-second loop at
# the full rate would be twice the size for no audible gain.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out_dir="$(cd "$here/.." && pwd)/assets/sounds"

for tool in sox soxi espeak-ng; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make_sounds: '$tool' not found; install the Debian packages: sox espeak-ng" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/final"

RATE=22050
MUSIC_RATE=11025
# Intermediate files stay in 32-bit float so chained steps do not pile up
# rounding; only the final write drops to 16-bit.
TMP_FMT=(-c 1 -e floating-point -b 32)
SOX=(sox -R -D -V1)

# Layers are generated well below full scale: sox works in fixed point between
# effects, so a full-scale layer would clip inside the filters and the mixes
# that follow. Each clip is brought back up by the final normalisation.
TONE_LEVEL=0.5
NOISE_LEVEL=0.25

# synth OUT RATE LENGTH WAVE FREQ [EFFECTS...]: a generated tone layer.
synth() {
    local dest=$1 rate=$2 len=$3 wave=$4 freq=$5
    shift 5
    "${SOX[@]}" -r "$rate" -c 1 -n "${TMP_FMT[@]}" "$dest" \
        synth "$len" "$wave" "$freq" vol $TONE_LEVEL "$@"
}

# noise OUT RATE LENGTH COLOUR SKIP [EFFECTS...]: a noise layer. With the fixed
# seed every noise call would start on the same sample sequence, so each layer
# skips a different amount of it to keep stacked layers uncorrelated.
noise() {
    local dest=$1 rate=$2 len=$3 colour=$4 skip=$5
    shift 5
    "${SOX[@]}" -r "$rate" -c 1 -n "${TMP_FMT[@]}" "$dest" \
        synth "$(awk -v a="$len" -v b="$skip" 'BEGIN { printf "%.6f", a + b }')" "$colour" \
        vol $NOISE_LEVEL trim "$skip" "$@"
}

# fx IN OUT EFFECTS...: processes one layer.
fx() {
    local src=$1 dest=$2
    shift 2
    "${SOX[@]}" "$src" "${TMP_FMT[@]}" "$dest" "$@"
}

# mix OUT [-v GAIN] IN ...: sums layers; the result is as long as the longest.
mix() {
    local dest=$1
    shift
    "${SOX[@]}" -m "$@" "${TMP_FMT[@]}" "$dest"
}

# join OUT IN...: plays layers one after another.
join() {
    local dest=$1
    shift
    "${SOX[@]}" "$@" "${TMP_FMT[@]}" "$dest"
}

# words IN OUT: espeak pads its speech with silence; keeps only the words.
words() {
    fx "$1" "$2" silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse
}

# at IN SECONDS OUT: the layer delayed to start at SECONDS.
at() {
    fx "$1" "$3" pad "$2"
}

# finish IN NAME RATE PEAK_DB [EFFECTS...]: normalises to PEAK_DB and writes the
# shipped 16-bit clip.
finish() {
    local src=$1 name=$2 rate=$3 peak=$4
    shift 4
    "${SOX[@]}" "$src" -r "$rate" -c 1 -e signed-integer -b 16 "$work/final/$name.wav" "$@" norm "$peak"
}

# samples RATE SECONDS: whole samples nearest to SECONDS.
samples() {
    awk -v r="$1" -v s="$2" 'BEGIN { printf "%d", r * s + 0.5 }'
}

# over RATE SAMPLES: a time in seconds a little past SAMPLES, for a noise layer
# that is then trimmed to exactly SAMPLES.
over() {
    awk -v r="$1" -v n="$2" 'BEGIN { printf "%.6f", (n + 16) / r }'
}

# cyclefreq RATE LOOP_SAMPLES CYCLES: the frequency that fits exactly CYCLES
# whole periods into the loop, so a looped tone has no seam.
cyclefreq() {
    awk -v r="$1" -v n="$2" -v k="$3" 'BEGIN { printf "%.6f", k * r / n }'
}

# ---------------------------------------------------------------- interface

make_button_click() {
    synth "$work/bc_tone.wav" $RATE 0.045 sine 2300-1100 fade l 0 -0 0.03
    noise "$work/bc_tick.wav" $RATE 0.008 whitenoise 0.31 highpass 3000 fade l 0 -0 0.006
    mix "$work/bc.wav" -v 0.8 "$work/bc_tone.wav" -v 0.6 "$work/bc_tick.wav"
    finish "$work/bc.wav" button_click $RATE -4 fade t 0.001 -0 0.005
}

make_hit_marker() {
    synth "$work/hm_a.wav" $RATE 0.06 sine 3200 fade l 0 -0 0.05
    synth "$work/hm_b.wav" $RATE 0.06 sine 4700 fade l 0 -0 0.035
    noise "$work/hm_n.wav" $RATE 0.006 whitenoise 0.43 highpass 4000 fade l 0 -0 0.005
    mix "$work/hm.wav" -v 0.7 "$work/hm_a.wav" -v 0.4 "$work/hm_b.wav" -v 0.5 "$work/hm_n.wav"
    finish "$work/hm.wav" hit_marker $RATE -5 fade t 0.0005 -0 0.004
}

# A headshot: the hit tick with a heavier metallic ping and a short crunch
# under it, so it reads apart from a body hit without looking.
make_headshot_marker() {
    synth "$work/hs_a.wav" $RATE 0.16 sine 2600 fade l 0 -0 0.15
    synth "$work/hs_b.wav" $RATE 0.12 sine 3890 fade l 0 -0 0.1
    synth "$work/hs_c.wav" $RATE 0.09 square 1300-700 fade l 0 -0 0.08 lowpass 3000
    noise "$work/hs_n.wav" $RATE 0.03 whitenoise 0.47 sinc 1500-6000 fade l 0 -0 0.025
    mix "$work/hs.wav" -v 0.7 "$work/hs_a.wav" -v 0.45 "$work/hs_b.wav" -v 0.35 "$work/hs_c.wav" -v 0.6 "$work/hs_n.wav"
    finish "$work/hs.wav" headshot_marker $RATE -3 fade t 0.0005 -0 0.03
}

# Low health: a double thump with its octave and a soft tap, so a phone's
# small speaker that drops the fundamental still carries it.
make_heartbeat() {
    synth "$work/hb_lo.wav" $RATE 0.22 sine 62-38 fade l 0 -0 0.2
    synth "$work/hb_oct.wav" $RATE 0.16 sine 124-76 fade l 0 -0 0.15
    noise "$work/hb_tap.wav" $RATE 0.05 brownnoise 0.53 lowpass 1200 fade l 0 -0 0.04
    mix "$work/hb_one.wav" "$work/hb_lo.wav" -v 0.7 "$work/hb_oct.wav" -v 0.6 "$work/hb_tap.wav"
    fx "$work/hb_one.wav" "$work/hb_two.wav" vol 0.6
    at "$work/hb_two.wav" 0.18 "$work/hb_two_at.wav"
    mix "$work/hb.wav" "$work/hb_one.wav" "$work/hb_two_at.wav"
    finish "$work/hb.wav" heartbeat $RATE -3 pad 0 0.05
}

# ---------------------------------------------------------------- squad radio

# radio_voice NAME TEXT PITCH SPEED: an espeak-ng call squeezed through a small
# radio: narrow band, clipped, with hiss under the words and a squelch burst on
# each side of them.
radio_voice() {
    local name=$1 text=$2 pitch=$3 speed=$4
    espeak-ng -v en-us+m3 -p "$pitch" -s "$speed" -a 180 -w "$work/${name}_raw.wav" "$text"
    words "$work/${name}_raw.wav" "$work/${name}_trim.wav"
    fx "$work/${name}_trim.wav" "$work/${name}_words.wav" \
        vol 0.5 highpass 380 lowpass 2900 overdrive 24 10 sinc 300-3300 \
        pad 0.03 0.05
    local n
    n=$(soxi -s "$work/${name}_words.wav")
    noise "$work/${name}_hiss.wav" $RATE "$(over $RATE "$n")" whitenoise 0.57 \
        sinc 500-3000 trim 0 "${n}s"
    mix "$work/${name}_body.wav" -v 0.9 "$work/${name}_words.wav" -v 0.05 "$work/${name}_hiss.wav"
    noise "$work/${name}_in.wav" $RATE 0.07 whitenoise 0.71 sinc 700-3500 fade t 0.002 -0 0.03 vol 0.35
    noise "$work/${name}_out.wav" $RATE 0.16 whitenoise 0.83 sinc 600-3200 fade t 0.005 -0 0.12 vol 0.45
    join "$work/${name}_radio.wav" "$work/${name}_in.wav" "$work/${name}_body.wav" "$work/${name}_out.wav"
    finish "$work/${name}_radio.wav" "$name" $RATE -1
}

make_voices() {
    radio_voice follow_me "Follow me!" 38 165
    radio_voice attack "Attack!" 45 170
    radio_voice move_out "Move out!" 40 165
    radio_voice ally_down "Man down!" 50 175
}

make_player_hurt() {
    espeak-ng -v en-us+m3 -p 22 -s 140 -a 180 -w "$work/ph_raw.wav" "Ugh!"
    words "$work/ph_raw.wav" "$work/ph_trim.wav"
    fx "$work/ph_trim.wav" "$work/ph_voice.wav" vol 0.5 lowpass 2500 overdrive 12 fade t 0.005 -0 0.06 pad 0.03
    synth "$work/ph_thud.wav" $RATE 0.22 sine 120-45 fade l 0 -0 0.2
    noise "$work/ph_body.wav" $RATE 0.12 brownnoise 0.97 lowpass 300 fade l 0 -0 0.1
    mix "$work/ph.wav" -v 0.8 "$work/ph_voice.wav" -v 0.9 "$work/ph_thud.wav" -v 0.6 "$work/ph_body.wav"
    finish "$work/ph.wav" player_hurt $RATE -1 fade t 0 -0 0.05
}

# ---------------------------------------------------------------- weapons

# shot NAME CRACK_LEN CRACK_BAND BODY_LEN BODY_LOWPASS THUMP_SWEEP THUMP_LEN TAIL [ROOM...]:
# a gunshot from three decaying layers: a bright crack of white noise, a body of
# brown noise and a falling sine thump. TAIL is the silence the room effects
# (the rest of the arguments) may ring into.
shot() {
    local name=$1 crack=$2 band=$3 body=$4 body_lp=$5 thump=$6 thump_len=$7 tail=$8
    shift 8
    noise "$work/${name}_c.wav" $RATE "$crack" whitenoise 0.13 sinc "$band" fade l 0 -0 "$crack"
    noise "$work/${name}_b.wav" $RATE "$body" brownnoise 0.41 lowpass "$body_lp" fade l 0 -0 "$body"
    synth "$work/${name}_t.wav" $RATE "$thump_len" sine "$thump" fade l 0 -0 "$thump_len"
    mix "$work/${name}_dry.wav" -v 1.0 "$work/${name}_c.wav" -v 1.3 "$work/${name}_b.wav" \
        -v 0.9 "$work/${name}_t.wav"
    fx "$work/${name}_dry.wav" "$work/${name}.wav" overdrive 16 5 vol 0.5 pad 0 "$tail" "$@"
    finish "$work/${name}.wav" "$name" $RATE -1 fade t 0 -0 0.03
}

make_shots() {
    shot shot_pistol 0.09 600-7000 0.22 1600 180-70 0.12 0.08 reverb 25 50 40
    shot shot_rifle 0.14 400-6500 0.34 1200 140-50 0.18 0.15 reverb 40 50 60
    shot shot_smg 0.06 800-8000 0.15 2000 200-90 0.08 0.05 reverb 20 50 30
    shot shot_shotgun 0.22 250-5000 0.48 800 110-40 0.28 0.2 reverb 50 50 70
    shot shot_sniper 0.12 300-9000 0.45 1000 120-35 0.3 0.3 \
        echo 0.8 0.5 180 0.35 390 0.2 620 0.1 reverb 60 60 90
    # An enemy rifle heard across the field: duller, softer crack, more room.
    shot shot_enemy 0.12 300-3200 0.32 700 130-50 0.16 0.25 \
        lowpass 2200 reverb 70 60 80 vol 0.8
}

make_reload() {
    # magazine catch
    noise "$work/rl_catch.wav" $RATE 0.02 whitenoise 1.1 sinc 2500-8000 fade l 0 -0 0.015
    # magazine sliding out of the well
    noise "$work/rl_slide.wav" $RATE 0.14 pinknoise 1.3 sinc 1200-4000 fade q 0.04 -0 0.08 vol 0.25
    # new magazine seated: a clack with a little body
    noise "$work/rl_seat_n.wav" $RATE 0.05 whitenoise 1.5 sinc 900-5000 fade l 0 -0 0.04
    synth "$work/rl_seat_t.wav" $RATE 0.06 sine 340-180 fade l 0 -0 0.05
    mix "$work/rl_seat.wav" "$work/rl_seat_n.wav" -v 0.7 "$work/rl_seat_t.wav"
    # bolt pulled back, then let go with a ring of steel
    noise "$work/rl_pull.wav" $RATE 0.03 whitenoise 1.7 sinc 1800-7000 fade l 0 -0 0.025
    noise "$work/rl_rel_n.wav" $RATE 0.04 whitenoise 1.9 sinc 1500-7500 fade l 0 -0 0.03
    synth "$work/rl_ring_a.wav" $RATE 0.16 sine 2650 fade l 0 -0 0.12
    synth "$work/rl_ring_b.wav" $RATE 0.12 sine 3980 fade l 0 -0 0.08
    mix "$work/rl_rel.wav" "$work/rl_rel_n.wav" -v 0.25 "$work/rl_ring_a.wav" -v 0.15 "$work/rl_ring_b.wav"

    at "$work/rl_slide.wav" 0.06 "$work/rl_slide_at.wav"
    at "$work/rl_seat.wav" 0.42 "$work/rl_seat_at.wav"
    at "$work/rl_pull.wav" 0.66 "$work/rl_pull_at.wav"
    at "$work/rl_rel.wav" 0.80 "$work/rl_rel_at.wav"
    mix "$work/rl.wav" -v 0.8 "$work/rl_catch.wav" "$work/rl_slide_at.wav" \
        "$work/rl_seat_at.wav" -v 0.8 "$work/rl_pull_at.wav" "$work/rl_rel_at.wav"
    finish "$work/rl.wav" reload $RATE -2 pad 0 0.02
}

make_empty_click() {
    noise "$work/ec_a.wav" $RATE 0.012 whitenoise 2.3 sinc 2000-8000 fade l 0 -0 0.01
    synth "$work/ec_t.wav" $RATE 0.035 sine 1500-900 fade l 0 -0 0.03
    noise "$work/ec_b.wav" $RATE 0.01 whitenoise 2.5 sinc 1500-6000 fade l 0 -0 0.008
    at "$work/ec_b.wav" 0.028 "$work/ec_b_at.wav"
    mix "$work/ec.wav" "$work/ec_a.wav" -v 0.4 "$work/ec_t.wav" -v 0.6 "$work/ec_b_at.wav"
    finish "$work/ec.wav" empty_click $RATE -6 pad 0 0.03
}

# ---------------------------------------------------------------- battlefield

# explosion NAME SKIP RUMBLE_LEN RUMBLE_LOWPASS THUMP_SWEEP DRIVE: a blast from a
# short bright crack, a long low rumble and a sub-bass thump, driven into
# saturation and left to ring in a wide space.
explosion() {
    local name=$1 skip=$2 len=$3 lp=$4 thump=$5 drive=$6
    noise "$work/${name}_crack.wav" $RATE 0.18 whitenoise "$skip" lowpass 3500 fade l 0 -0 0.18
    noise "$work/${name}_rumble.wav" $RATE "$len" brownnoise "$(awk -v s="$skip" 'BEGIN { print s + 0.77 }')" \
        lowpass "$lp" lowpass "$lp" fade t 0.01 -0 "$len" fade l 0 -0 "$len"
    synth "$work/${name}_thump.wav" $RATE 0.7 sine "$thump" fade l 0 -0 0.7
    mix "$work/${name}_dry.wav" -v 0.6 "$work/${name}_crack.wav" -v 1.6 "$work/${name}_rumble.wav" \
        -v 1.0 "$work/${name}_thump.wav"
    fx "$work/${name}_dry.wav" "$work/${name}.wav" overdrive "$((drive + 8))" 10 vol 0.5 pad 0 0.15 reverb 70 50 100
    finish "$work/${name}.wav" "$name" $RATE -1 fade q 0 -0 0.5
}

make_explosions() {
    explosion explosion 3.1 1.15 500 75-28 14
    explosion explosion_1 5.3 1.0 700 90-35 20
    explosion explosion_2 7.9 1.25 380 62-22 10
}

# The engine of a propeller plane: two detuned saw tones through a low-pass,
# a prop beat from tremolo, and wind noise.
make_planes() {
    # Flyby: louder and higher while it nears, the pitch drops as it passes.
    local len=3.6
    synth "$work/pf_saw_a.wav" $RATE $len sawtooth 82 lowpass 900
    synth "$work/pf_saw_b.wav" $RATE $len sawtooth 123.4 lowpass 1100
    noise "$work/pf_wind.wav" $RATE $len pinknoise 9.1 lowpass 1800 highpass 150
    mix "$work/pf_engine.wav" -v 0.7 "$work/pf_saw_a.wav" -v 0.45 "$work/pf_saw_b.wav" -v 0.35 "$work/pf_wind.wav"
    fx "$work/pf_engine.wav" "$work/pf_bent.wav" tremolo 21 35 bend 1.3,-420,1.0 \
        fade h 1.7 -0 1.7 lowpass 2400
    finish "$work/pf_bent.wav" plane_flyby $RATE -2

    # Loop: the same engine at a steady distance. Every tone fits whole periods
    # into the loop, the effects run over two copies and the second is kept, so
    # the filters are settled and the end runs straight into the start.
    local n
    n=$(samples $RATE 1.5)
    synth "$work/pl_saw_a.wav" $RATE "${n}s" sawtooth "$(cyclefreq $RATE "$n" 123)"
    synth "$work/pl_saw_b.wav" $RATE "${n}s" sawtooth "$(cyclefreq $RATE "$n" 185)"
    noise "$work/pl_wind.wav" $RATE "$(over $RATE "$n")" pinknoise 11.3
    fx "$work/pl_wind.wav" "$work/pl_wind_n.wav" trim 0 "${n}s"
    mix "$work/pl_engine.wav" -v 0.7 "$work/pl_saw_a.wav" -v 0.45 "$work/pl_saw_b.wav" -v 0.3 "$work/pl_wind_n.wav"
    fx "$work/pl_engine.wav" "$work/pl_loop.wav" repeat 1 \
        tremolo "$(cyclefreq $RATE "$n" 32)" 30 lowpass 1000 highpass 60 trim "${n}s" "${n}s"
    finish "$work/pl_loop.wav" plane_loop $RATE -4
}

# ---------------------------------------------------------------- stingers

# brass NOTE_OUT LENGTH FREQ: one brassy note; two detuned saws, soft attack.
brass() {
    local dest=$1 len=$2 f=$3
    synth "$dest.a.wav" $RATE "$len" sawtooth "$f"
    synth "$dest.b.wav" $RATE "$len" sawtooth "$(awk -v f="$f" 'BEGIN { printf "%.4f", f * 1.004 }')"
    mix "$dest.ab.wav" "$dest.a.wav" "$dest.b.wav"
    fx "$dest.ab.wav" "$dest" lowpass 2600 lowpass 3000 fade t 0.015 -0 0.05
}

make_mission_cleared() {
    # G4 G4 G4 then a held C major chord an octave up.
    brass "$work/mc_1.wav" 0.13 392.0
    brass "$work/mc_2.wav" 0.13 392.0
    brass "$work/mc_3.wav" 0.13 392.0
    synth "$work/mc_gap.wav" $RATE 0.03 sine 1 vol 0
    join "$work/mc_run.wav" "$work/mc_1.wav" "$work/mc_gap.wav" "$work/mc_2.wav" "$work/mc_gap.wav" \
        "$work/mc_3.wav" "$work/mc_gap.wav"
    brass "$work/mc_c.wav" 0.7 523.25
    brass "$work/mc_e.wav" 0.7 659.25
    brass "$work/mc_g.wav" 0.7 783.99
    brass "$work/mc_lo.wav" 0.7 261.63
    mix "$work/mc_chord.wav" -v 0.5 "$work/mc_c.wav" -v 0.4 "$work/mc_e.wav" -v 0.35 "$work/mc_g.wav" \
        -v 0.4 "$work/mc_lo.wav"
    fx "$work/mc_chord.wav" "$work/mc_chord_f.wav" fade t 0.01 -0 0.4
    join "$work/mc.wav" "$work/mc_run.wav" "$work/mc_chord_f.wav"
    fx "$work/mc.wav" "$work/mc_wet.wav" vol 0.7 pad 0 0.25 reverb 50 50 70
    finish "$work/mc_wet.wav" mission_cleared $RATE -1 fade t 0 -0 0.1
}

make_mission_failed() {
    # A drum hit under a low minor cluster that sags a semitone and dies away.
    synth "$work/mf_drum.wav" $RATE 0.6 sine 80-42 fade l 0 -0 0.6
    noise "$work/mf_drum_n.wav" $RATE 0.3 brownnoise 13.7 lowpass 400 fade l 0 -0 0.3
    brass "$work/mf_a.wav" 1.3 146.83
    brass "$work/mf_b.wav" 1.3 174.61
    brass "$work/mf_c.wav" 1.3 207.65
    mix "$work/mf_cluster.wav" -v 0.5 "$work/mf_a.wav" -v 0.4 "$work/mf_b.wav" -v 0.3 "$work/mf_c.wav"
    fx "$work/mf_cluster.wav" "$work/mf_sag.wav" bend 0.4,-100,0.6 tremolo 5 30 lowpass 1200 fade t 0.04 -0 0.9
    mix "$work/mf.wav" -v 1.2 "$work/mf_drum.wav" -v 0.7 "$work/mf_drum_n.wav" -v 0.9 "$work/mf_sag.wav"
    fx "$work/mf.wav" "$work/mf_wet.wav" pad 0 0.2 reverb 60 50 80
    finish "$work/mf_wet.wav" mission_failed $RATE -1 fade q 0 -0 0.35
}

# ---------------------------------------------------------------- music

# Both loops are laid out on a grid of whole samples (a beat is an exact number
# of samples), every sustained tone fits whole periods into the loop and the
# final effects run over two copies keeping the second, so the loop point is
# seamless.

# beat_slot IN SAMPLES OUT: IN cut or padded to exactly SAMPLES samples.
beat_slot() {
    local have
    have=$(soxi -s "$1")
    if ((have >= $2)); then
        fx "$1" "$3" trim 0 "${2}s"
    else
        fx "$1" "$3" pad 0 "$(($2 - have))s"
    fi
}

make_music_menu() {
    local r=$MUSIC_RATE beat=7718 beats=32 # about 86 beats a minute, 8 bars, 22.4 s
    local n=$((beat * beats))

    # Heartbeat pulse: a strong double thump on the first beat of a bar,
    # a single soft one on the third.
    # The octave and the tap carry the beat on small speakers, which drop the
    # fundamental.
    synth "$work/mm_thump_lo.wav" $r 0.4 sine 58-34 fade l 0 -0 0.4
    synth "$work/mm_thump_oct.wav" $r 0.25 sine 116-68 fade l 0 -0 0.25
    noise "$work/mm_tap.wav" $r 0.06 brownnoise 15.1 lowpass 900 fade l 0 -0 0.05
    mix "$work/mm_thump.wav" "$work/mm_thump_lo.wav" -v 0.6 "$work/mm_thump_oct.wav" -v 0.5 "$work/mm_tap.wav"
    synth "$work/mm_thump2.wav" $r 0.3 sine 52-34 fade l 0 -0 0.3 vol 0.6
    at "$work/mm_thump2.wav" 0.2 "$work/mm_thump2_at.wav"
    mix "$work/mm_lubdub.wav" "$work/mm_thump.wav" "$work/mm_thump2_at.wav"
    beat_slot "$work/mm_lubdub.wav" "$beat" "$work/mm_b1.wav"
    synth "$work/mm_rest.wav" $r "${beat}s" sine 1 vol 0
    fx "$work/mm_thump.wav" "$work/mm_soft.wav" vol 0.45
    beat_slot "$work/mm_soft.wav" "$beat" "$work/mm_b3.wav"
    join "$work/mm_bar.wav" "$work/mm_b1.wav" "$work/mm_rest.wav" "$work/mm_b3.wav" "$work/mm_rest.wav"
    fx "$work/mm_bar.wav" "$work/mm_pulse.wav" repeat $((beats / 4 - 1))

    # Drone on A with its fifth, breathing slowly, and a cold wind.
    synth "$work/mm_d1.wav" $r "${n}s" sine "$(cyclefreq $r $n 1232)"
    synth "$work/mm_d2.wav" $r "${n}s" sine "$(cyclefreq $r $n 1848)"
    synth "$work/mm_d3.wav" $r "${n}s" sawtooth "$(cyclefreq $r $n 2464)"
    mix "$work/mm_drone_dry.wav" "$work/mm_d1.wav" -v 0.6 "$work/mm_d2.wav" -v 0.2 "$work/mm_d3.wav"
    fx "$work/mm_drone_dry.wav" "$work/mm_drone.wav" tremolo "$(cyclefreq $r $n 4)" 45
    noise "$work/mm_wind_raw.wav" $r "$(over $r $n)" pinknoise 17.9
    fx "$work/mm_wind_raw.wav" "$work/mm_wind_n.wav" trim 0 "${n}s" \
        tremolo "$(cyclefreq $r $n 3)" 60

    # In the second half a high minor-second pair creeps in and out.
    local half=$((n / 2))
    synth "$work/mm_hi_a.wav" $r "${half}s" sine 440 fade q 2.5 -0 3.5
    synth "$work/mm_hi_b.wav" $r "${half}s" sine 466.16 fade q 4.0 -0 3.0
    mix "$work/mm_hi.wav" "$work/mm_hi_a.wav" -v 0.7 "$work/mm_hi_b.wav"
    fx "$work/mm_hi.wav" "$work/mm_hi_at.wav" pad "${half}s"

    # A plucked arpeggio over A minor, an eighth note each, high enough for
    # a phone's speaker to carry the tune where the pulse and drone are felt
    # more than heard.
    local eighth=$((beat / 2))
    local -a arp=(440 523.25 659.26 880 659.26 523.25 440 329.63)
    local -a arp_b=(440 523.25 659.26 783.99 659.26 587.33 523.25 493.88)
    declare -A plucked=()
    for f in "${arp[@]}" "${arp_b[@]}"; do
        if [[ -z "${plucked[$f]:-}" ]]; then
            synth "$work/mm_p_$f.wav" $r "${eighth}s" triangle "$f" fade l 0.002 -0 0.3 vol 0.8
            plucked[$f]=1
        fi
    done
    local -a arp_notes=()
    for ((k = 0; k < beats / 4; k++)); do
        if ((k % 2 == 0)); then
            for f in "${arp[@]}"; do arp_notes+=("$work/mm_p_$f.wav"); done
        else
            for f in "${arp_b[@]}"; do arp_notes+=("$work/mm_p_$f.wav"); done
        fi
    done
    join "$work/mm_arp_dry.wav" "${arp_notes[@]}"
    beat_slot "$work/mm_arp_dry.wav" "$n" "$work/mm_arp_n.wav"
    fx "$work/mm_arp_n.wav" "$work/mm_arp.wav" lowpass 3200 echo 0.8 0.6 310 0.3

    mix "$work/mm_mix.wav" -v 1.0 "$work/mm_pulse.wav" -v 0.3 "$work/mm_drone.wav" \
        -v 0.12 "$work/mm_wind_n.wav" -v 0.09 "$work/mm_hi_at.wav" -v 0.6 "$work/mm_arp.wav"
    fx "$work/mm_mix.wav" "$work/mm_loop.wav" trim 0 "${n}s" repeat 1 \
        lowpass 3600 highpass 25 reverb 50 50 80 0 trim "${n}s" "${n}s"
    finish "$work/mm_loop.wav" music_menu $r -3
}

make_music_level() {
    local r=$MUSIC_RATE eighth=2756 # 120 beats a minute, 10 bars, 20 s
    local bars=10
    local bar=$((eighth * 8))
    local n=$((bar * bars))

    # Bass ostinato, one note per eighth, in D minor. Lines are bar patterns.
    local -a pat_a=(73.42 73.42 73.42 87.31 73.42 73.42 65.41 77.78)
    local -a pat_b=(73.42 73.42 87.31 98.00 73.42 73.42 110.00 103.83)
    local -a song=(a a a b a a a b a b)
    local i f k=0
    declare -A made=()
    for f in "${pat_a[@]}" "${pat_b[@]}"; do
        if [[ -z "${made[$f]:-}" ]]; then
            synth "$work/ml_n_$f.wav" $r "${eighth}s" sawtooth "$f" \
                fade t 0.004 -0 0.05 lowpass 520
            made[$f]=1
        fi
    done
    local -a notes=()
    for i in "${song[@]}"; do
        if [[ "$i" == a ]]; then
            for f in "${pat_a[@]}"; do notes+=("$work/ml_n_$f.wav"); done
        else
            for f in "${pat_b[@]}"; do notes+=("$work/ml_n_$f.wav"); done
        fi
    done
    join "$work/ml_bass.wav" "${notes[@]}"

    # Drums: kick on one and three, a dry marching snare on two and four, a
    # ghosted tick on every off-beat eighth.
    synth "$work/ml_kick_t.wav" $r 0.22 sine 95-40 fade l 0 -0 0.22
    noise "$work/ml_kick_n.wav" $r 0.02 whitenoise 19.3 lowpass 2500 fade l 0 -0 0.02
    mix "$work/ml_kick.wav" "$work/ml_kick_t.wav" -v 0.5 "$work/ml_kick_n.wav"
    noise "$work/ml_snare_n.wav" $r 0.16 whitenoise 21.1 sinc 900-5000 fade l 0 -0 0.14
    synth "$work/ml_snare_t.wav" $r 0.07 sine 210-160 fade l 0 -0 0.07
    mix "$work/ml_snare.wav" "$work/ml_snare_n.wav" -v 0.6 "$work/ml_snare_t.wav"
    noise "$work/ml_tick.wav" $r 0.03 whitenoise 23.9 highpass 3500 fade l 0 -0 0.025 vol 0.3
    beat_slot "$work/ml_kick.wav" "$eighth" "$work/ml_e_kick.wav"
    beat_slot "$work/ml_snare.wav" "$eighth" "$work/ml_e_snare.wav"
    beat_slot "$work/ml_tick.wav" "$eighth" "$work/ml_e_tick.wav"
    join "$work/ml_drum_bar.wav" \
        "$work/ml_e_kick.wav" "$work/ml_e_tick.wav" "$work/ml_e_snare.wav" "$work/ml_e_tick.wav" \
        "$work/ml_e_kick.wav" "$work/ml_e_tick.wav" "$work/ml_e_snare.wav" "$work/ml_e_tick.wav"
    # The last bar rolls the snare into the loop point.
    local -a roll=()
    for ((k = 0; k < 8; k++)); do roll+=("$work/ml_e_snare.wav"); done
    join "$work/ml_roll_bar.wav" "$work/ml_e_kick.wav" "$work/ml_e_tick.wav" "$work/ml_e_snare.wav" \
        "$work/ml_e_tick.wav" "${roll[@]:0:4}"
    fx "$work/ml_drum_bar.wav" "$work/ml_drums_main.wav" repeat $((bars - 2))
    join "$work/ml_drums.wav" "$work/ml_drums_main.wav" "$work/ml_roll_bar.wav"

    # Low pad on D and A under everything.
    synth "$work/ml_p1.wav" $r "${n}s" sawtooth "$(cyclefreq $r $n 2937)"
    synth "$work/ml_p2.wav" $r "${n}s" sawtooth "$(cyclefreq $r $n 4406)"
    mix "$work/ml_pad_dry.wav" "$work/ml_p1.wav" -v 0.7 "$work/ml_p2.wav"
    fx "$work/ml_pad_dry.wav" "$work/ml_pad.wav" lowpass 300 tremolo "$(cyclefreq $r $n 5)" 40

    mix "$work/ml_mix.wav" -v 0.8 "$work/ml_bass.wav" -v 1.0 "$work/ml_drums.wav" -v 0.3 "$work/ml_pad.wav"
    fx "$work/ml_mix.wav" "$work/ml_loop.wav" trim 0 "${n}s" repeat 1 \
        highpass 30 reverb 30 50 50 0 trim "${n}s" "${n}s"
    finish "$work/ml_loop.wav" music_level $r -3
}

# ---------------------------------------------------------------- run

make_button_click
make_hit_marker
make_headshot_marker
make_heartbeat
make_voices
make_player_hurt
make_shots
make_reload
make_empty_click
make_explosions
make_planes
make_mission_cleared
make_mission_failed
make_music_menu
make_music_level

# Every clip must come out in the format the game's audio loader is given.
status=0
for f in "$work"/final/*.wav; do
    name=$(basename "$f")
    rate=$(soxi -r "$f")
    chans=$(soxi -c "$f")
    bits=$(soxi -b "$f")
    len=$(soxi -s "$f")
    want=$RATE
    [[ "$name" == music_* ]] && want=$MUSIC_RATE
    if [[ "$rate" != "$want" || "$chans" != 1 || "$bits" != 16 || "$len" -eq 0 ]]; then
        echo "make_sounds: $name came out as ${rate} Hz, ${chans} ch, ${bits} bit, ${len} samples" >&2
        status=1
    fi
done
if [[ $status -ne 0 ]]; then
    exit 1
fi

mkdir -p "$out_dir"
for f in "$work"/final/*.wav; do
    mv -f "$f" "$out_dir/"
done

printf '%-22s %9s %9s\n' clip seconds bytes
for f in "$out_dir"/*.wav; do
    printf '%-22s %9s %9s\n' "$(basename "$f")" "$(soxi -D "$f")" "$(stat -c %s "$f")"
done
