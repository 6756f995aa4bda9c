"""Minimal RIFF/WAVE reader/writer for 32-bit float (format 3 or WAVE_FORMAT_EXTENSIBLE) without numpy."""
import struct, sys

def chunks(buf):
    assert buf[:4] == b'RIFF' and buf[8:12] == b'WAVE', 'not RIFF/WAVE'
    off = 12
    while off + 8 <= len(buf):
        cid, size = buf[off:off+4], struct.unpack('<I', buf[off+4:off+8])[0]
        yield cid, off + 8, size
        off += 8 + size + (size & 1)

def read(path):
    """Return (rate, channels, fmt_tag, bits, data_offset, data_size, raw_bytes)."""
    buf = open(path, 'rb').read()
    fmt = None; data = None; names = []
    for cid, off, size in chunks(buf):
        names.append(cid.decode('latin1'))
        if cid == b'fmt ':
            tag, ch, rate, _, _, bits = struct.unpack('<HHIIHH', buf[off:off+16])
            if tag == 0xFFFE:  # extensible: sub-format GUID starts with the tag
                tag = struct.unpack('<H', buf[off+24:off+26])[0]
            fmt = (tag, ch, rate, bits)
        elif cid == b'data':
            data = (off, size)
    tag, ch, rate, bits = fmt
    return dict(rate=rate, channels=ch, tag=tag, bits=bits, data_off=data[0], data_size=data[1], buf=buf, chunks=names)

def samples(info):
    assert info['tag'] == 3 and info['bits'] == 32, 'expects 32-bit float'
    n = info['data_size'] // 4
    return struct.unpack('<%df' % n, info['buf'][info['data_off']:info['data_off'] + 4*n])

def write_float(path, rate, chans):
    """chans: list of equal-length lists of floats. Plain WAVE_FORMAT_IEEE_FLOAT."""
    nch, n = len(chans), len(chans[0])
    inter = [chans[c][i] for i in range(n) for c in range(nch)]
    data = struct.pack('<%df' % len(inter), *inter)
    fmt = struct.pack('<HHIIHH', 3, nch, rate, rate*nch*4, nch*4, 32)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt)
        f.write(b'data' + struct.pack('<I', len(data)) + data)
