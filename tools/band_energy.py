#!/usr/bin/env python3
"""Share of a clip's energy above a frequency: how much of it a phone's small
speaker (which gives little below a few hundred hertz) can carry.

    tools/band_energy.py assets/sounds/music_menu.wav [HZ]    (default 600)
"""
import sys
import wave

import numpy as np


def main():
    path = sys.argv[1]
    cut = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0
    with wave.open(path) as w:
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(np.float64) / 32768.0
        if w.getnchannels() > 1:
            data = data.reshape(-1, w.getnchannels()).mean(axis=1)
    power = np.abs(np.fft.rfft(data)) ** 2
    freqs = np.fft.rfftfreq(len(data), 1.0 / rate)
    share = power[freqs >= cut].sum() / max(power.sum(), 1e-30)
    rms_above = np.sqrt(share * np.mean(data ** 2))
    print(f"{path}: {share * 100:.1f} % of the energy above {cut:.0f} Hz "
          f"(RMS {20 * np.log10(max(rms_above, 1e-12)):.1f} dBFS there)")


main()
