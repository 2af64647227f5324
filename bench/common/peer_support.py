"""Shared parts of the numpy/scipy bench peers (see bench/common/PythonPeer.h).

A peer script imports what it needs through `need`, keeps its inputs in an
`Images` cache and hands its requests to `serve`, which answers each request
line "name N" with the seconds the call took ("quit" or end of input stops).
"""
import importlib
import sys


def need(*modules):
    """The modules, imported; when one is missing, says "unavailable" and exits
    (the bench then runs without its peer)."""
    try:
        return [importlib.import_module(m) for m in modules]
    except ImportError as error:
        print("unavailable", error, flush=True)
        sys.exit(0)


class Images:
    """float32 N x N arrays of uniform values in [low, high), made once per key."""

    def __init__(self, np, low=-1.0, high=1.0, seed=1234):
        self.np, self.low, self.high = np, low, high
        self.rng = np.random.default_rng(seed)
        self.cache = {}

    def get(self, n, key=""):
        if (key, n) not in self.cache:
            values = self.rng.uniform(self.low, self.high, (n, n))
            self.cache[(key, n)] = values.astype(self.np.float32)
        return self.cache[(key, n)]


def serve(banner, requests):
    print("ready", banner, flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words or words[0] == "quit":
            break
        try:
            answer = requests[words[0]](int(words[1]))
        except (KeyError, IndexError, ValueError) as error:
            print("error", error, flush=True)
            continue
        # A check answers a pair: its status and the count that backs it.
        if isinstance(answer, tuple):
            print(repr(answer[0]), answer[1], flush=True)
        else:
            print(repr(answer), flush=True)
