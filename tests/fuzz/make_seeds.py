#!/usr/bin/python3
"""Writes small seed files for the fuzzers: make_seeds.py midi|wav|online FOLDER.

Each seed shows the fuzzer one shape the reader must handle, so that mutations start from
files that get deep into it rather than from the first header check.
"""

import os
import struct
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(reversed(out))


def chunk(name, data):
    return name + struct.pack('>I', len(data)) + data


def smf(fmt, division, tracks, declared=None):
    head = struct.pack('>HHH', fmt, len(tracks) if declared is None else declared, division)
    return chunk(b'MThd', head) + b''.join(chunk(b'MTrk', t) for t in tracks)


END = b'\x00\xFF\x2F\x00'
TEMPO = b'\x00\xFF\x51\x03\x07\xA1\x20'  # 500000 microseconds per quarter note
NOTES = b'\x00\x90\x3C\x64\x00\x40\x64\x83\x60\x3C\x00\x00\x40\x00'  # running status


def midi_seeds():
    yield 'format0', smf(0, 480, [TEMPO + NOTES + END])
    yield 'format1', smf(1, 96, [TEMPO + b'\x81\x00\xFF\x51\x03\x0F\x42\x40' + END,
                                  NOTES + b'\x00\xC0\x05\x00\xE0\x00\x40' + END,
                                  b'\x00\x99\x24\x7F\x10\x89\x24\x40' + END])
    yield 'format2', smf(2, 480, [NOTES + END, NOTES + END])
    yield 'status-across-meta', smf(0, 480, [b'\x00\x91\x3C\x64\x00\xFF\x01\x02hi\x10\x3C\x00'
                                             b'\x00\xF0\x03\x7E\x7F\xF7\x10\x3E\x40' + END])
    yield 'smpte', smf(0, 0xE728, [NOTES + END])  # 25 frames, 40 ticks per frame
    yield 'no-end-of-track', smf(0, 480, [NOTES])
    yield 'unknown-chunk', chunk(b'MThd', struct.pack('>HHH', 1, 3, 480)) + \
        chunk(b'XFIH', b'\x01\x02') + chunk(b'MTrk', NOTES + END)
    yield 'overlaps', smf(0, 480, [b'\x00\x90\x3C\x64\x10\x3C\x64\x10\x80\x3C\x00\x00\x90\x3C\x00'
                                   b'\x00\x3C\x50\x00\x3C\x00' + END])
    yield 'long-meta', smf(0, 480, [b'\x00\xFF\x03' + vlq(300) + bytes(300) + NOTES + END])


def wav(channels, rate, bits, data, fmt_size=16, code=1, between=b''):
    fmt = struct.pack('<HHIIHH', code, channels, rate, rate * channels * bits // 8,
                      channels * bits // 8, bits) + bytes(fmt_size - 16)
    body = b'WAVE' + chunk_le(b'fmt ', fmt) + between + chunk_le(b'data', data)
    return chunk_le(b'RIFF', body)


def chunk_le(name, data):
    return name + struct.pack('<I', len(data)) + data


def wav_seeds():
    ramp16 = b''.join(struct.pack('<h', v) for v in (0, 16384, 32767, -32768, -16384, 1))
    yield 'mono16', wav(1, 44100, 16, ramp16)
    yield 'stereo16', wav(2, 48000, 16, ramp16 + ramp16[:4])
    yield 'mono8', wav(1, 22050, 8, bytes([0, 64, 128, 192, 255]))
    yield 'mono24', wav(1, 44100, 24, bytes([0, 0, 0x80, 0xFF, 0xFF, 0x7F, 1, 2, 3]))
    yield 'mono32', wav(1, 44100, 32, struct.pack('<iii', -2**31, 2**31 - 1, 5))
    yield 'float32', wav(1, 44100, 32, struct.pack('<ff', 0.5, -0.25), code=3)
    yield 'fmt18', wav(1, 44100, 16, ramp16, fmt_size=18)
    yield 'depth12', wav(1, 44100, 12, ramp16)
    yield 'extensible', wav(2, 44100, 16, ramp16, code=0xFFFE)
    yield 'empty', wav(1, 44100, 16, b'')


def online_seeds():
    """Bodies of the content server: the check-in, catalogue pages and the more-apps list."""
    yield 'checkin', b'3'
    yield 'checkin-blanks', b' \t+12\r\n'
    yield 'checkin-negative', b'-1'
    yield 'page', (b'{"list": [{"i": 12, "n": "Moon River", "a": "Henry Mancini"}, '
                   b'{"i": -3, "n": "\xc3\x89tude \\u00e9\\ud83c\\udfb5", "a": null}, {}], "x": [1]}')
    yield 'page-empty', b'{"list": []}'
    yield 'page-latin1', b'{"list": [{"n": "Caf\xe9"}]}'
    yield 'apps', (b'{"list": [{"name": "Harp", "icon": "https://x/i.png", "video": "v1", '
                   b'"link": "https://x/harp"}, {"name": "Bare"}]}')
    yield 'null', b'null'


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    seeds = {'midi': midi_seeds, 'wav': wav_seeds, 'online': online_seeds}[kind]
    for name, data in seeds():
        with open(os.path.join(folder, 'seed-%s' % name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
