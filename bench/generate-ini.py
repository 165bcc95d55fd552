#!/usr/bin/env python3
"""Writes deterministic, realistic INI files of given sizes for the benchmarks.

    generate-ini.py [--out DIR] [--seed N] [--force] [SIZE_MB ...]

SIZE_MB defaults to 1 10 100 (MiB); each file is DIR/sample-<SIZE>M.ini and is exactly that
many bytes. Existing files of the right size are kept unless --force is given. The same seed
gives the same bytes on every machine (only the random module's documented generator is used).

Content: a section header every ~20 lines, keys with values from a few bytes to a few hundred,
comments with ";" and "#", ~10% blank lines (some of blanks only), some indented lines and
trailing blanks, some Cyrillic in CP1251 and in UTF-8, and mixed line ends: mostly LF, some
CR LF, a few lone CR.
"""

import argparse
import os
import random
import sys

WORDS = (
    "window width height colour font size path name enabled timeout retries server port user "
    "cache level mode buffer limit title theme locale format driver device input output backup "
    "proxy filter index count max min auto last recent default style border margin scale"
).split()

CYRILLIC = (
    "настройки окно шрифт размер цвет путь файл пользователь сервер порт журнал кэш режим "
    "заголовок язык формат устройство вход выход резерв фильтр предел тема"
).split()

BLANKS = (" ", "  ", "\t", " \t", "    ")


def cyrillic(rng):
    text = " ".join(rng.choice(CYRILLIC) for _ in range(rng.randint(1, 4)))
    # Mostly the Cyrillic code page, some UTF-8: both occur in the wild.
    return text.encode("cp1251" if rng.random() < 0.6 else "utf-8")


def word(rng):
    return rng.choice(WORDS).encode()


def value(rng):
    kind = rng.random()
    if kind < 0.30:
        return str(rng.randint(0, 100000)).encode()
    if kind < 0.45:
        return rng.choice((b"true", b"false", b"yes", b"no", b"on", b"off"))
    if kind < 0.60:
        parts = [word(rng) for _ in range(rng.randint(2, 6))]
        return b"C:\\" + b"\\".join(parts) + b".dat"
    if kind < 0.70:
        return cyrillic(rng)
    if kind < 0.95:
        return b" ".join(word(rng) for _ in range(rng.randint(1, 8)))
    # A long list now and then.
    return b",".join(word(rng) for _ in range(rng.randint(20, 60)))


def section(rng, number):
    if rng.random() < 0.05:
        name = cyrillic(rng)
    else:
        name = word(rng).capitalize() + b"." + str(number).encode()
    return b"[" + name + b"]"


def comment(rng):
    mark = b";" if rng.random() < 0.7 else b"#"
    body = cyrillic(rng) if rng.random() < 0.15 else b" ".join(
        word(rng) for _ in range(rng.randint(1, 10)))
    return mark + b" " + body


def decorate(rng, text):
    if rng.random() < 0.08:
        text = rng.choice(BLANKS).encode() + text
    if rng.random() < 0.05:
        text = text + rng.choice(BLANKS).encode()
    return text


def lines(rng):
    number = 0
    yield comment(rng)
    while True:
        number += 1
        yield decorate(rng, section(rng, number))
        for _ in range(rng.randint(12, 26)):
            roll = rng.random()
            if roll < 0.10:
                yield rng.choice((b"", b"", b"", b" ", b"\t", b"  \t "))
            elif roll < 0.22:
                yield decorate(rng, comment(rng))
            else:
                key = word(rng) + str(rng.randint(0, 99)).encode()
                sep = b"=" if rng.random() < 0.8 else b" = "
                yield decorate(rng, key + sep + value(rng))


def generate(path, size, seed):
    rng = random.Random(seed)
    chunk = []
    written = 0
    last_cr = False
    with open(path + ".tmp", "wb") as out:
        for line in lines(rng):
            roll = rng.random()
            # After a lone CR an empty line must not end with LF, or the two would make CR LF.
            if roll < 0.01 or (last_cr and not line):
                end = b"\r"
            elif roll < 0.10:
                end = b"\r\n"
            else:
                end = b"\n"
            last_cr = end == b"\r"
            piece = line + end
            if written + len(piece) >= size:
                chunk.append(piece[: size - written])
                out.write(b"".join(chunk))
                break
            chunk.append(piece)
            written += len(piece)
            if len(chunk) >= 65536:
                out.write(b"".join(chunk))
                chunk = []
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "data"))
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--force", action="store_true")
    parser.add_argument("sizes", nargs="*", type=int, default=[1, 10, 100])
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    for mb in args.sizes:
        size = mb * 1024 * 1024
        path = os.path.join(args.out, "sample-%dM.ini" % mb)
        if not args.force and os.path.isfile(path) and os.path.getsize(path) == size:
            print(path, "(kept)")
            continue
        generate(path, size, args.seed * 1000 + mb)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
