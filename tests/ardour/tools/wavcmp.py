#!/usr/bin/env python3
"""Compare float WAVs. usage: wavcmp.py A.wav B.wav [label]
Prints: whole-file byte identity, data-chunk byte identity, sample count, max |A-B|,
and exits 0 only when the sample data are identical."""
import sys, os, math
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavio
a, b = wavio.read(sys.argv[1]), wavio.read(sys.argv[2])
label = sys.argv[3] if len(sys.argv) > 3 else ''
same_file = a['buf'] == b['buf']
da = a['buf'][a['data_off']:a['data_off']+a['data_size']]
db = b['buf'][b['data_off']:b['data_off']+b['data_size']]
same_data = da == db
sa, sb = wavio.samples(a), wavio.samples(b)
n = min(len(sa), len(sb))
md = max((abs(sa[i]-sb[i]) for i in range(n)), default=0.0)
first = next((i for i in range(n) if sa[i] != sb[i]), None)
# When the data differ: is B the same audio moved in time? (candidate from the first non-zero frame)
shift = ''
ch = a['channels']
if not same_data and ch == b['channels'] and len(sa) == len(sb):
    fa = next((i for i, v in enumerate(sa) if v), None); fb = next((i for i, v in enumerate(sb) if v), None)
    if fa is not None and fb is not None and (fb - fa) % ch == 0 and fb != fa:
        k = (fb - fa) // ch  # B[i] == A[i - k]
        lo, hi = max(0, k) * ch, len(sa) - max(0, -k) * ch
        if all(sb[i] == sa[i - k * ch] for i in range(lo, hi)):
            shift = ' SHIFTED: B[i]==A[i%+d] (B is %d frames %s)' % (-k, abs(k), 'late' if k > 0 else 'early')
print('%s files_identical=%s data_identical=%s frames=%d/%d max_abs_diff=%.3g first_diff_frame=%s%s' % (
    label, same_file, same_data, len(sa)//a['channels'], len(sb)//b['channels'], md,
    None if first is None else first // a['channels'], shift))
sys.exit(0 if same_data else 1)
