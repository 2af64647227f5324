#!/usr/bin/env python3
"""Writes the linker options that make an executable contain every symbol of
the program's own libraries the modules leave undefined:
    module_symbols.py OUT.rsp LIBRARY.a... -- MODULE.so...

Each line is "--undefined=SYMBOL": the linker then takes the objects defining
those symbols from the program's static libraries even when the executable
itself never calls them. Symbols of other shared libraries are left out: named,
they would make the executable load those libraries at start-up."""
import subprocess
import sys


def undefined(path):
    out = subprocess.run(["nm", "-D", "--undefined-only", "--format=posix", path],
                         check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split()
        # Weak references ("w", "v") may stay unresolved: naming them would make them needed.
        if len(fields) >= 2 and fields[1] == "U" and "@" not in fields[0]:
            yield fields[0]


def defined(path):
    out = subprocess.run(["nm", "--defined-only", "--format=posix", path],
                         check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and not fields[0].endswith(":"):
            yield fields[0]


def main():
    out, rest = sys.argv[1], sys.argv[2:]
    split = rest.index("--")
    libraries, modules = rest[:split], rest[split + 1:]
    ours = {n for lib in libraries for n in defined(lib)}
    names = sorted({n for m in modules for n in undefined(m)} & ours)
    text = "".join(f"--undefined={n}\n" for n in names)
    try:
        with open(out) as f:
            if f.read() == text:
                return  # unchanged: the executables need no new link
    except OSError:
        pass
    with open(out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
