#!/usr/bin/env python3
"""Writes the fixed test signals that hash-renders feeds to velmor-render: 32-bit float WAVs,
the same bytes on every machine (a fixed-seed generator, no library beyond Python's own).

  make-signals.py DIR

music.wav       48 kHz stereo, 8 s: pink-ish noise, different on each channel, a few tones, and
                1.5 s of digital silence from 3 s (long enough for the music side to fall silent)
key.wav         48 kHz stereo, 8 s: a voice-like key (tones with a moving pitch, bursts, short
                hiss bursts like esses), different on each channel, silent between bursts
music-mono.wav  48 kHz mono, 8 s: the first channel of music.wav
key-short.wav   48 kHz stereo, 1.5 s: the first 1.5 s of key.wav (the render pads it with silence)
music-44k1.wav  44.1 kHz stereo, 8 s, and key-44k1.wav: the same signals made at 44.1 kHz
"""
import math
import os
import struct
import sys


class Noise:
    """xorshift32 white noise in -1..1."""

    def __init__(self, seed):
        self.state = seed or 1

    def next(self):
        s = self.state
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.state = s
        return s / 2147483648.0 - 1.0


def music(rate, seconds, channel):
    noise = Noise(1234 + 77 * channel)
    b0 = b1 = b2 = 0.0
    out = []
    silence = (int(3.0 * rate), int(4.5 * rate))
    for j in range(int(seconds * rate)):
        w = noise.next()
        b0 = 0.99765 * b0 + w * 0.0990460
        b1 = 0.96300 * b1 + w * 0.2965164
        b2 = 0.57000 * b2 + w * 1.0526913
        t = j / rate
        v = 0.08 * (b0 + b1 + b2 + w * 0.1848)
        v += 0.05 * math.sin(2 * math.pi * 110.0 * t) + 0.03 * math.sin(2 * math.pi * (660.0 + 20 * channel) * t)
        out.append(0.0 if silence[0] <= j < silence[1] else v)
    return out


def key(rate, seconds, channel):
    noise = Noise(99 + 13 * channel)
    lowpass = 0.0
    phase = 0.0
    out = []
    for j in range(int(seconds * rate)):
        t = j / rate
        # Syllables of 0.25 s with 0.1 s gaps, a hiss burst every third one, and a pitch that moves.
        slot = t % 0.35
        syllable = int(t / 0.35)
        on = slot < 0.25
        f0 = 180.0 + 40.0 * math.sin(2 * math.pi * 0.7 * t) + 15 * channel
        phase += 2 * math.pi * f0 / rate
        tones = 0.2 * math.sin(phase) + 0.1 * math.sin(3 * phase) + 0.06 * math.sin(7 * phase + channel)
        w = noise.next()
        lowpass += 0.3 * (w - lowpass)
        hiss = (w - lowpass) * 0.15 if (syllable % 3 == 2 and slot < 0.08) else 0.0
        envelope = math.sin(math.pi * slot / 0.25) if on else 0.0
        out.append(envelope * (tones + 0.05 * lowpass) + hiss)
    return out


def write_wav(path, channels, rate):
    frames = len(channels[0])
    data = bytearray()
    for j in range(frames):
        for c in channels:
            data += struct.pack("<f", c[j])
    header = b"RIFF" + struct.pack("<I", 4 + 26 + 8 + len(data)) + b"WAVE"
    # WAVE_FORMAT_IEEE_FLOAT with an 18-byte fmt chunk (cbSize 0).
    fmt = struct.pack("<HHIIHHH", 3, len(channels), int(rate), int(rate) * 4 * len(channels), 4 * len(channels), 32, 0)
    header += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", len(data)) + data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-signals.py DIR")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for rate, suffix in ((48000, ""), (44100, "-44k1")):
        m = [music(rate, 8.0, c) for c in (0, 1)]
        k = [key(rate, 8.0, c) for c in (0, 1)]
        write_wav(os.path.join(folder, "music%s.wav" % suffix), m, rate)
        write_wav(os.path.join(folder, "key%s.wav" % suffix), k, rate)
        if rate == 48000:
            write_wav(os.path.join(folder, "music-mono.wav"), [m[0]], rate)
            short = int(1.5 * rate)
            write_wav(os.path.join(folder, "key-short.wav"), [k[0][:short], k[1][:short]], rate)


if __name__ == "__main__":
    main()
