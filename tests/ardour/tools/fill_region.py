#!/usr/bin/env python3
"""Ardour 7.3's Lua has no audio import (no Editor, no SourceFactory/import binding in ardour7-lua).
create.lua therefore bounces a silent 2 s stereo region ("input") with Track:bounce_range, which
makes Ardour write two mono 32-bit float sources  interchange/<name>/audiofiles/input%L.wav / input%R.wav
and a region at timeline 0. This tool then
  1. writes the known input's samples into the data chunks of those two files, in place
     (Ardour's own headers are kept; sizes must match exactly);
  2. deletes their stale peak files;
  3. adds the session range (0 .. region length) to the saved .ardour file, because
     7.3's Lua cannot create it (Session range stays unset after Playlist:add_region in ardour7-lua).
usage: fill_region.py SESSION_DIR SESSION_NAME INPUT_STEREO.wav"""
import sys, os, re, glob, struct
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavio
sdir, name, src = sys.argv[1:4]
inp = wavio.read(src)
assert inp['channels'] == 2 and inp['rate'] == 48000
x = wavio.samples(inp)
chans = [x[0::2], x[1::2]]
n = len(chans[0])
adir = os.path.join(sdir, 'interchange', name, 'audiofiles')
for c, suffix in enumerate(('%L', '%R')):
    p = os.path.join(adir, 'input' + suffix + '.wav')
    info = wavio.read(p)
    assert info['channels'] == 1 and info['tag'] == 3 and info['bits'] == 32, p
    assert info['data_size'] == 4*n, (p, info['data_size'], 4*n)
    with open(p, 'r+b') as f:
        f.seek(info['data_off']); f.write(struct.pack('<%df' % n, *chans[c]))
for pk in glob.glob(os.path.join(sdir, 'peaks', '*.peak')):
    os.remove(pk)
# session range
sf = os.path.join(sdir, name + '.ardour')
xml = open(sf).read()
m = re.search(r'id-counter="(\d+)"', xml)
idc = int(m.group(1))
SUPERCLOCK = 282240000  # Ardour 7.x superclock ticks per second ("a" positions)
end = n * (SUPERCLOCK // 48000)
loc = ('<Locations>\n    <Location id="%d" name="session" start="a0" end="a%d" flags="IsSessionRange" '
       'locked="0" timestamp="0" cue="0"/>\n  </Locations>' % (idc, end))
if 'IsSessionRange' not in xml:
    assert '<Locations/>' in xml
    xml = xml.replace('<Locations/>', loc, 1)
    xml = xml.replace(m.group(0), 'id-counter="%d"' % (idc + 1), 1)
    open(sf, 'w').write(xml)
print('filled %d frames x 2 channels; session range a0..a%d' % (n, end))
