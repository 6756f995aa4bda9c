#!/usr/bin/env python3
"""Write the known test input: 2 s, 48 kHz, stereo, 32-bit float.
  click 0.9 on both channels at 0.050 s (sample 2400)
  uniform noise burst (amp 0.5, deterministic LCG, L and R different) 0.500-0.700 s
  click 0.5 on the left only at 1.000 s
usage: make_input.py OUT_STEREO.wav"""
import sys, os
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavio
RATE, N = 48000, 96000
L = [0.0]*N; R = [0.0]*N
L[2400] = R[2400] = 0.9
state = 12345
def rnd():
    global state
    state = (1103515245*state + 12345) & 0x7fffffff
    return state / 0x7fffffff * 2.0 - 1.0
for i in range(24000, 33600):
    L[i] = 0.5*rnd(); R[i] = 0.5*rnd()
L[48000] = 0.5
wavio.write_float(sys.argv[1], RATE, [L, R])
