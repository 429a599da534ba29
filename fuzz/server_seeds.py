#!/usr/bin/env python3
# Writes the seed inputs of fuzz_server into corpus/server/ (the format is in fuzz_server.cpp).
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "server")
P1, P2, P3, P4, S1, S2 = range(6)


def op(code, link, *operands):
    return bytes([(code << 2) | link, *operands])


def connect(link, host=0): return op(0, link, host)
def login(link, account, wrong=False): return op(1, link, account | (128 if wrong else 0))
def reconnect(link, account): return op(2, link, account)
def answers(link): return op(5, link)
def hangup(link): return op(7, link)
def shutdown(): return op(9, 0)


def wait(seconds):
    out = b""
    ms = int(seconds * 1000)
    while ms > 0:
        n = min(ms, 256 * 50)
        out += op(6, 0, n // 50 - 1)
        ms -= n
    return out


def shaped(link, number, values=(0, 0, 0, 0), body=b""):
    return op(4, link, number) + b"".join(struct.pack(">h", v) for v in values) + bytes([len(body)]) + body


def raw(link, frame):
    return op(3, link) + frame.ljust(272, b"\0")[:272]


def partial(link, data):
    return op(8, link, len(data)) + data


def chat(link, text, whisper=0):
    return shaped(link, 19, (0, 0, 0, 0), text.encode("gbk").ljust(200, b"\0") + b"")


seeds = {
    "solo_hands": bytes([3]) + connect(0) + login(0, P1) + answers(0) + wait(20),
    "two_players_chat": bytes([2]) + connect(0) + connect(1, 1) + login(0, P1) + login(1, P2) + answers(0)
    + answers(1) + wait(5) + chat(0, "你好 hello") + wait(2) + chat(1, "再见") + wait(30),
    "watcher_joins": bytes([3]) + connect(0) + login(0, P1) + answers(0) + wait(3) + connect(1, 1) + login(1, S1)
    + wait(40) + hangup(0) + wait(5),
    "robot_table_spectator": bytes([3 | 4]) + connect(0) + login(0, S2) + wait(40),
    "reconnection": bytes([3 | (1 << 6)]) + connect(0) + login(0, P1) + answers(0) + wait(8) + hangup(0)
    + wait(1) + connect(1) + reconnect(1, P1) + answers(1) + wait(30),
    "wrong_credential": bytes([3]) + connect(0) + login(0, P1, wrong=True) + wait(1) + login(0, P1)
    + connect(1) + login(1, P1, wrong=True) + connect(2) + login(2, P1) + answers(2) + wait(20),
    "departure": bytes([3]) + connect(0) + login(0, P1) + answers(0) + wait(6)
    + shaped(0, 16, (0, 0, 0, 0)) + wait(5),
    "four_players": bytes([0 | 16]) + connect(0) + connect(1) + connect(2, 1) + connect(3, 1) + login(0, P1)
    + login(1, P2) + login(2, P3) + login(3, P4) + answers(0) + answers(1) + answers(2) + answers(3) + wait(40),
    "leave_ends_game": bytes([2 | 8 | 32]) + connect(0) + connect(1) + login(0, P1) + login(1, P2) + answers(0)
    + wait(4) + partial(1, b"\0\0\0\x10") + hangup(1) + wait(10) + shutdown() + wait(2),
    "coins_short": bytes([3]) + connect(0) + login(0, P3) + answers(0) + wait(30),
    "raw_login": bytes([3]) + connect(0) + raw(0, b"\0\0\0\x12\0\0\0\0\0\0\0\0\0\0\x01\0" + b"p2".ljust(16, b"\0")
                                           + b"two") + answers(0) + wait(20),
}

for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
