#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets net_packet and replay_read
from the formats' layouts (little-endian; see platform/dplay/dplay_wire.h and
game/net/recording.h). Run from this folder; the files are committed."""
import struct
import zlib
from pathlib import Path

here = Path(__file__).parent
APP = bytes(range(16))


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def frame(kind, payload):
    return u32(len(payload)) + bytes([kind]) + payload


def join_request(password=b'', instance=bytes(16)):
    return APP + instance + bytes([len(password)]) + password


net = {
    'join_then_message': b'\x00' + frame(1, join_request(b'pw')) + frame(3, u32(2) + b'\x00\x00'),
    'join_answer_accept': b'\x01' + frame(2, u32(0) + u32(2)),
    'join_answer_full': b'\x02' + frame(2, u32(2) + u32(0)),
    'ping_pong': b'\x03' + frame(3, struct.pack('<iQ', -100, 12345)) + frame(3, struct.pack('<iQ', -101, 12345)),
    'message_too_long': b'\x04' + u32(6 + 27 * 65535 + 1) + b'\x03',
    'unknown_type': b'\x05' + frame(9, b'abcd'),
    'short_join': b'\x00' + frame(1, APP),
    'probe': b'\x00' + b'KZDP\x01' + APP,
    'reply': b'\x00' + b'KZDP\x02' + APP + bytes(16) + u32(0x3040) + u32(1) + u32(16) + u32(1) + u32(2) +
             u32(3) + u32(4) + struct.pack('<H', 47700) + bytes([4]) + b'Game',
    'address': b'\x00' + bytes([0x4b, 0x7a, 0x05]) + bytes(13) + struct.pack('<HH', 47700, 9) + b'127.0.0.1',
    # The longest password a join may carry, in pieces of 7 bytes, then a
    # message on the same connection.
    'join_longest_password': b'\x03' + frame(1, join_request(b'p' * 255, bytes(range(16, 32)))) +
                             frame(3, u32(2) + b'hello'),
    # An answer of each result, and an accepted one naming the host as the
    # player (refused), in pieces of 2 bytes.
    'answers_each_result': b'\x01' + b''.join(frame(2, u32(r) + u32(2)) for r in range(4)) +
                           frame(2, u32(0) + u32(1)),
    'reply_longest_name': b'\x00' + b'KZDP\x02' + APP + bytes(range(16)) + u32(0x3040) + u32(8) + u32(2) +
                          u32(5) + u32(6) + u32(7) + u32(8) + struct.pack('<H', 47701) + bytes([255]) + b'n' * 255,
    # Address bytes naming a host, and typed addresses of each form.
    'address_localhost': b'\x00' + bytes([0x4b, 0x7a, 0x05]) + bytes(13) + struct.pack('<HH', 47700, 9) +
                         b'localhost',
    'address_text_v4': b'\x00127.0.0.1',
    'address_text_v4_port': b'\x00127.0.0.1:2300',
    'address_text_v6': b'\x00::1',
    'address_text_v6_port': b'\x00[::1]:47700',
    'address_text_bad_port': b'\x00[::1]:99999',
}
for name, data in net.items():
    (here / 'net_packet' / name).write_bytes(data)

HEADER = b'<recording>\x002\x00'


def frame_record(tick, seed, commands=0):
    header = u32(1) + u32(0) + u32(seed) + u32(commands) + u32(tick + 4) + u32(tick)
    command = bytes([1]) + b'\x01\x00' + bytes(24)
    return u32(commands) + header + command * commands


def body(blocks, frames):
    out = b''
    for block in blocks:
        out += u32(len(block)) + block
    out += u32(len(frames)) + b''.join(frames)
    return out


def replay(plain, header=HEADER):
    return header + u32(len(plain)) + zlib.compress(plain)


blocks = [u32(201) + bytes(58 + 260 + 2) + u32(0), u32(203) + u32(5), u32(204) + u32(0)]
replays = {
    'empty_game': replay(body(blocks, [])),
    'quiet_frames': replay(body(blocks, [frame_record(1 + 4 * i, 100 + i) for i in range(8)])),
    'commands': replay(body(blocks, [frame_record(1, 7, 3), frame_record(5, 8, 0)])),
    'wrong_tag': replay(body(blocks, []), b'<record>\x002\x00'),
    'wrong_version': replay(body(blocks, []), b'<recording>\x001\x00'),
    'huge_block': replay(u32(0xFFFFFFF0) + u32(201)),
    'huge_frame_count': replay(body(blocks, []).replace(u32(0), u32(0xFFFFFFFF))[-4:] if False else
                               body(blocks, [])[:-4] + u32(0xFFFFFFFF) + frame_record(1, 1)),
    'too_many_commands': replay(body(blocks, [])[:-4] + u32(1) + u32(1001) + frame_record(1, 1)[4:]),
    'short_blocks': replay(u32(2) + b'ab' + u32(0) + u32(3) + b'xyz' + u32(0)),
    # One byte longer than the longest message the transport carries
    # (6 + 27 x 65535): zeros that inflate a thousandfold.
    'block_past_largest_message': replay(body([u32(201) + bytes(6 + 27 * 65535 - 3)] + blocks[1:], [])),
    # A whole body that says it inflates one byte past 256 MB.
    'body_over_budget': HEADER + u32((256 << 20) + 1) + zlib.compress(body(blocks, [])),
    # A player list that counts two players and lists none: read whole, but
    # refused for playback.
    'player_list_cut_short': replay(body([u32(201) + bytes(58 + 260 + 2) + u32(2)] + blocks[1:],
                                         [frame_record(1, 7, 1)])),
}
# Frames of a thousand commands of each kind byte: the body outgrows the
# 64 KB the reader takes at a time.
busy = [u32(1000) + u32(1) + u32(0) + u32(9 + f) + u32(1000) + u32(4 * f + 5) + u32(4 * f + 1) +
        b''.join(bytes([1 + c % 8]) + struct.pack('<H', c) + bytes(range(c % 7, c % 7 + 24)) for c in range(1000))
        for f in range(3)]
replays['thousand_command_frames'] = replay(body(blocks, busy))
# A frame whose header is of another message: refused with what is wrong.
replays['frame_of_another_id'] = replay(body(blocks, [u32(0) + u32(2) + frame_record(1, 7)[8:]]))
replays['bytes_after_frames'] = replay(body(blocks, [frame_record(1, 7, 1)]) + b'more')
# A frame whose record counts one command and whose header counts none.
one = frame_record(1, 7, 1)
replays['header_count_differs'] = replay(body(blocks, [one[:16] + u32(0) + one[20:]]))
# A frame count of three over one frame: the body holds fewer than it says.
replays['frame_count_past_frames'] = replay(body(blocks, [frame_record(1, 7)])[:-4 - 28] + u32(3) +
                                            frame_record(1, 7))
full = replays['quiet_frames']
replays['cut_checksum'] = full[:-2]
replays['cut_body'] = full[:len(full) // 2]
for name, data in replays.items():
    (here / 'replay_read' / name).write_bytes(data)
