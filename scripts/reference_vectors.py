#!/usr/bin/env python3
"""Known answers and hash vectors from implementations outside the library.

Snefru-256 (this system's variant) and the Sapphire II hashes are written here
afresh from their published definitions; MD5 is Python's hashlib; RIPEMD-256,
Blowfish and IDEA are Crypto++ (scripts/cryptopp_reference.cpp, built on the
fly; Debian package libcrypto++-dev), with the cmCTS mode written here from its
definition. Before printing anything, each implementation is checked against
the published answers it must reproduce.

Prints the stored known answers as C array bodies and the cases of the vector
files in tests/data/vectors/ for the hashes that have no published vectors.

Usage: scripts/reference_vectors.py [SNEFRU_SBOX_FILE]
       (default ../shared/data/snefru_sboxes.txt beside the repository)
Needs the packages of REFERENCE_PACKAGES in scripts/packages.sh:
       source scripts/packages.sh && bash scripts/ensure-packages.sh "${REFERENCE_PACKAGES[@]}"
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

KNOWN_ANSWER_INPUT = bytes.fromhex(
    "3044ED6E45A496F5F635A2EB3D1A5DD6CB1D09822DBDF560C2B858A191F981B1")

MASK = 0xFFFFFFFF

# The published known answers of the two ciphers, which the Crypto++ path must reproduce.
PUBLISHED_CIPHER_ANSWERS = {
    "TCipher_Blowfish": bytes.fromhex("1971CACD2B9C8529DA8147B7EBCE16C6910E1DC840123E3570EDBC964C13D0B8"),
    "TCipher_IDEA": bytes.fromhex("8C65CAD843E79993ED41EA48FD665094A2256DD7B1D09A233DD2E8ECC9457F7E"),
}


# --- Snefru-256 as this system defines it -------------------------------------

def load_sboxes(path):
    with open(path) as source:
        words = [int(line, 16) for line in source if line.strip() and not line.startswith("#")]
    assert len(words) == 4096 and words[:4] == [0x64F9001B, 0xFEDDCDF6, 0x7C8FF1E2, 0x11D71514]
    return [words[256 * box:256 * box + 256] for box in range(16)]


def snefru(message, sboxes):
    w = [0] * 16

    def compress(block):
        w[8:16] = [int.from_bytes(block[4 * i:4 * i + 4], "little") for i in range(8)]
        for p in range(8):
            for rotation in (16, 8, 16, 24):
                for i in range(16):
                    e = sboxes[2 * p + (i // 2) % 2][w[i] & 0xFF]
                    w[(i + 1) % 16] ^= e
                    w[(i + 15) % 16] ^= e
                for i in range(16):
                    w[i] = ((w[i] >> rotation) | (w[i] << (32 - rotation))) & MASK
        for i in range(8):
            w[i] ^= w[15 - i]

    whole = len(message) // 32 * 32
    for at in range(0, whole, 32):
        compress(message[at:at + 32])
    last = bytearray(message[whole:]) + bytearray(32 - (len(message) - whole))
    if len(message) - whole >= 24:
        compress(bytes(last))
        last = bytearray(32)
    last[24:32] = (len(message) * 8).to_bytes(8, "little")
    compress(bytes(last))
    return b"".join(word.to_bytes(4, "little") for word in w[:8])


# --- The Sapphire II hashes ---------------------------------------------------

def sapphire(message, size):
    s = {"step": 1, "drift": 3, "mix": 5, "last_in": 7, "last_out": 11, "count": 0}
    perm = [255 - i for i in range(256)]

    def step(b):
        s["drift"] = (s["drift"] + perm[s["step"]]) & 0xFF
        s["step"] = (s["step"] + 1) & 0xFF
        t = perm[s["last_out"]]
        perm[s["last_out"]] = perm[s["drift"]]
        perm[s["drift"]] = perm[s["last_in"]]
        perm[s["last_in"]] = perm[s["step"]]
        perm[s["step"]] = t
        s["mix"] = (s["mix"] + perm[t]) & 0xFF
        out = (b ^ perm[(perm[s["drift"]] + perm[s["step"]]) & 0xFF]
               ^ perm[perm[(perm[s["last_in"]] + perm[s["last_out"]] + perm[s["mix"]]) & 0xFF]])
        s["last_in"], s["last_out"] = b, out

    def update(data):
        s["count"] += len(data)
        for b in data:
            step(b)

    update(message)
    x = size
    for k in range(255, -1, -1):
        x ^= k
        update(bytes([x]))
    tail = bytearray(40)
    tail[0:9] = bytes([0x80, 0x02, 0x00, size, 1, 3, 5, 7, 11])
    tail[9:17] = (s["count"] * 8).to_bytes(8, "little")
    digest = bytearray(40)
    for j in range(size):
        update(bytes([tail[j]]))
        digest[j] ^= s["last_out"]
    return bytes(digest[:size])


SAPPHIRE_SIZES = {"THash_Sapphire320": 40, "THash_Sapphire288": 36, "THash_Sapphire256": 32,
                  "THash_Sapphire224": 28, "THash_Sapphire192": 24, "THash_Sapphire160": 20,
                  "THash_Sapphire128": 16}


# --- Crypto++ -----------------------------------------------------------------

class CryptoPP:
    def __init__(self, folder):
        self.program = os.path.join(folder, "cryptopp_reference")
        subprocess.run(["g++", "-std=c++17", "-O1", "-o", self.program,
                        os.path.join(ROOT, "scripts", "cryptopp_reference.cpp"), "-lcryptopp"], check=True)

    def __call__(self, *arguments):
        result = subprocess.run([self.program, *arguments], check=True, capture_output=True, text=True)
        return bytes.fromhex(result.stdout.strip())

    def ripemd256(self, message):
        return self("ripemd256", message.hex())

    def encrypt(self, cipher, key, block):
        return self(cipher, key.hex(), block.hex())


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def cts_known_answer(encrypt, key):
    """cmCTS over the known-answer input with no vector: the register starts at
    E(FF..FF); each whole block gives C = E(P xor R), then R = C xor R."""
    register = encrypt(key, b"\xff" * 8)
    out = b""
    for at in range(0, 32, 8):
        c = encrypt(key, xor(KNOWN_ANSWER_INPUT[at:at + 8], register))
        out += c
        register = xor(c, register)
    return out


# --- Checks against published answers -----------------------------------------

def check(name, got, expected):
    if got != expected:
        sys.exit(f"{name}: reference gives {got.hex()}, published {expected.hex()}")


def self_check(sboxes, cryptopp):
    # The published answers of the system's own hashes.
    check("Snefru ''", snefru(b"", sboxes),
          bytes.fromhex("91cd14298b62a551b788eb8266fbbe7e5e5fa925784c732ee4c5ae9c090a9013"))
    check("Snefru 'abc'", snefru(b"abc", sboxes),
          bytes.fromhex("ff2a50147dd8748df3d1d3272ae2348fe6c99efeda7f89ae8c84add392911ab2"))
    check("Sapphire320 ''", sapphire(b"", 40), bytes.fromhex(
        "49a27c70795bcab4d0c5e742e6df971dd7a58a5406ed323fcf9aa40fa229efb6c06c22959a9ebcaf"))
    check("Sapphire320 'abc'", sapphire(b"abc", 40), bytes.fromhex(
        "da8b07a2cf5ab6a002d609fa658651a2338e603888797eb4f298a77214d87e3c707a05b38bfd9b2c"))
    check("Sapphire128 'abc'", sapphire(b"abc", 16), bytes.fromhex("95f1efe49f223b5bc9db58dbb3fbc0ce"))
    # Published RIPEMD-256, Blowfish and IDEA answers through Crypto++.
    check("RIPEMD-256 'abc'", cryptopp.ripemd256(b"abc"),
          bytes.fromhex("afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"))
    check("Blowfish", cryptopp.encrypt("blowfish", bytes.fromhex("0123456789ABCDEF"), bytes.fromhex("1111111111111111")),
          bytes.fromhex("61F9C3802281B096"))
    check("IDEA", cryptopp.encrypt("idea", bytes.fromhex("00010002000300040005000600070008"),
                                   bytes.fromhex("0000000100020003")), bytes.fromhex("11FBED2B01986DE5"))


def c_array(data):
    rows = [data[at:at + 16] for at in range(0, len(data), 16)]
    return "\n".join("    " + " ".join(f"0x{b:02X}," for b in row) for row in rows)


# Messages of the generated cases: (message, times repeated).
MESSAGES = [("", 1), ("abc", 1), ("message digest", 1), ("a", 23), ("a", 24), ("a", 32), ("a", 33), ("a", 1000)]


def main():
    sbox_file = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "data", "snefru_sboxes.txt")
    sboxes = load_sboxes(sbox_file)
    with tempfile.TemporaryDirectory() as folder:
        cryptopp = CryptoPP(folder)
        self_check(sboxes, cryptopp)

        hashes = {"THash_MD5": lambda m: hashlib.md5(m).digest(),
                  "THash_RipeMD256": cryptopp.ripemd256,
                  "THash_Snefru": lambda m: snefru(m, sboxes)}
        for name, size in SAPPHIRE_SIZES.items():
            hashes[name] = lambda m, size=size: sapphire(m, size)

        print("# Known answers: each hash's digest of the known-answer input")
        for name, digest in hashes.items():
            print(f"{name}:\n{c_array(digest(KNOWN_ANSWER_INPUT))}")
        print("# Known answers: each cipher's cmCTS encryption of it keyed by its class name")
        # Keyed by the class name; IDEA fills a key shorter than 16 bytes with zeros.
        for name, cipher, key in (("TCipher_Blowfish", "blowfish", b"TCipher_Blowfish"),
                                  ("TCipher_IDEA", "idea", b"TCipher_IDEA".ljust(16, b"\0"))):
            answer = cts_known_answer(lambda k, b, cipher=cipher: cryptopp.encrypt(cipher, k, b), key)
            check(f"{name} known answer", answer, PUBLISHED_CIPHER_ANSWERS[name])
            print(f"{name}:\n{c_array(answer)}")

        print("# Vector cases")
        for name in ["THash_Snefru", *SAPPHIRE_SIZES]:
            print(f"{name}:")
            for text, repeat in MESSAGES:
                case = {"message": text, **({"repeat": repeat} if repeat > 1 else {}),
                        "digest": hashes[name](text.encode("ascii") * repeat).hex()}
                print(json.dumps(case) + ",")


if __name__ == "__main__":
    main()
