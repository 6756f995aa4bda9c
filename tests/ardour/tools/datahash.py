#!/usr/bin/env python3
"""sha1 (first 12 hex) of each WAV's data chunk only (ignores the header and libsndfile's PEAK timestamp)."""
import sys, os, hashlib
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavio
for p in sys.argv[1:]:
    w = wavio.read(p)
    print(hashlib.sha1(w['buf'][w['data_off']:w['data_off'] + w['data_size']]).hexdigest()[:12], p)
