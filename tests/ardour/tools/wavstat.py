#!/usr/bin/env python3
"""Describe a float WAV: format, chunks, frames, per-channel peak/RMS, NaN/Inf/denormal counts,
energy in windows (to see the reverb tail) . usage: wavstat.py FILE.wav"""
import sys, os, math
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavio
try:
    w = wavio.read(sys.argv[1])
except Exception as e:
    print('unreadable: %s' % e); sys.exit(0)
s = wavio.samples(w); ch = w['channels']
if not s:
    print('rate=%d ch=%d frames=0 (no audio data)' % (w['rate'], ch)); sys.exit(0)
frames = len(s)//ch
bad = sum(1 for v in s if math.isnan(v) or math.isinf(v))
den = sum(1 for v in s if v != 0.0 and abs(v) < 1.1754943508222875e-38)
out = ['rate=%d ch=%d tag=%d bits=%d frames=%d chunks=%s nan_inf=%d denormals=%d' % (
    w['rate'], ch, w['tag'], w['bits'], frames, ','.join(w['chunks']), bad, den)]
for c in range(ch):
    x = s[c::ch]
    pk = max(abs(v) for v in x); rms = math.sqrt(sum(v*v for v in x)/len(x))
    out.append(' ch%d peak=%.6f rms=%.6f' % (c, pk, rms))
# RMS (dBFS, both channels) per 0.25 s window
win = w['rate']//4; segs = []
for st in range(0, frames, win):
    e = s[st*ch:(st+win)*ch]
    r = math.sqrt(sum(v*v for v in e)/max(1, len(e)))
    segs.append('%.0f' % (20*math.log10(r)) if r > 0 else '-inf')
out.append(' rms_dB_per_250ms=' + ' '.join(segs))
print(''.join(out))
