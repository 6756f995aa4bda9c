#!/usr/bin/env python3
"""Print the plug-in's own saved state (JUCE XML) from an Ardour session file:
  VST3: the base64 <chunk> inside <vst3> (Ardour's VST3 state: 'VST3' header, then the JUCE
        component state, whose payload is JUCE's binary XML 'VC2!' + size + XML text)
  LV2:  the <urn:...:StateString> in SESSION/plugins/<processor id>/<state-dir>/state.ttl
        (JUCE's own base64 flavour: '<size>.<chars>', 6 bits per char, little-endian bit order)
Prints one line per <PARAM id=... value=...> plus the root element's attributes.
usage: plugin_state.py SESSION_DIR NAME"""
import sys, os, re, base64
sdir, name = sys.argv[1:3]
xml = open(os.path.join(sdir, name + '.ardour')).read()
JT = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

def juce_b64(s):
    size, chars = s.split('.', 1)
    v = 0
    for i, c in enumerate(chars):
        v |= JT.index(c) << (6 * i)
    return v.to_bytes((len(chars) * 6 + 7) // 8, 'little')[:int(size)]

def juce_xml(blob):
    i = blob.find(b'VC2!')
    assert i >= 0, 'no JUCE binary XML (VC2!) in state'
    n = int.from_bytes(blob[i+4:i+8], 'little')
    return blob[i+8:i+8+n].rstrip(b'\0').decode('utf-8')

def show(kind, text):
    root = re.search(r'<([A-Za-z_]+)([^>]*)>', text.split('?>', 1)[-1])
    print('%s root <%s%s>' % (kind, root.group(1), root.group(2)))
    main, _, slot = text.partition('<SLOT')
    for pid, val in re.findall(r'<PARAM id="([^"]+)" value="([^"]+)"/>', main):
        print('%s STATE %-12s %s' % (kind, pid, val))
    # the plug-in's second (A/B) slot, if any
    vals = re.findall(r'<PARAM id="([^"]+)" value="([^"]+)"/>', slot)
    if vals:
        print('%s SLOT  %s' % (kind, ' '.join('%s=%s' % kv for kv in vals)))

found = False
for m in re.finditer(r'<Processor id="(\d+)"[^>]*type="(vst3|lv2)"[^>]*>(.*?)</Processor>', xml, re.S):
    pid, kind, body = m.groups()
    found = True
    if kind == 'vst3':
        c = re.search(r'<chunk>([^<]+)</chunk>', body)
        show('vst3', juce_xml(base64.b64decode(c.group(1))))
    else:
        sd = re.search(r'state-dir="([^"]+)"', body).group(1)
        ttl = open(os.path.join(sdir, 'plugins', pid, sd, 'state.ttl')).read()
        ss = re.search(r'StateString> "([^"]+)"', ttl).group(1)
        print('lv2 state file plugins/%s/%s/state.ttl' % (pid, sd))
        show('lv2', juce_xml(juce_b64(ss)))
if not found:
    print('no vst3/lv2 processor in session')
