#!/usr/bin/python3
"""Rooms of one and four channels beside the harness's stereo room10s.wav: its left channel alone,
and a true-stereo room (left to left, left to right, right to left, right to right) whose first two
responses are the stereo room's and whose last two are new noise of the same decay.
Run in the harness's folder, with it on PYTHONPATH."""
import wave
import numpy as np
from make_rooms import write_wav24, room

with wave.open("rooms/room10s.wav", "rb") as w:
    raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)
    ints = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
    ints = np.where(ints >= 1 << 23, ints - (1 << 24), ints).reshape(-1, w.getnchannels())
stereo = ints / 8388607.0
write_wav24("rooms/room10s-mono.wav", stereo[:, :1])
write_wav24("rooms/room10s-true.wav", np.concatenate([stereo, room(10, 11)], axis=1))
