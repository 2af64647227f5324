#!/usr/bin/env python3
"""Writes the linker options that make an executable contain every symbol the
program's modules leave undefined:  module_symbols.py OUT.rsp MODULE.so...

Each line is "--undefined=SYMBOL": the linker then takes the objects defining
those symbols from the program's static libraries even when the executable
itself never calls them. Symbols of the system's shared libraries are named too;
for them the option changes nothing."""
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


def main():
    out, modules = sys.argv[1], sys.argv[2:]
    names = sorted({n for m in modules for n in undefined(m)})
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
