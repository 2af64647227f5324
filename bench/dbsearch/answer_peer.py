#!/usr/bin/env python3
"""The Python side of bench_dbsearch: json.loads of the OPTIMADE answer the
bench wrote ($QUARVEL_BENCH_ANSWER) and the list of result rows built from it
(id, formula, space group, crystal system, database, structure address).

Requests: "rows N" (N the number of structures, for the record), "quit".
Only the load and the row list are timed; the file is read before.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from peer_support import serve  # noqa: E402

path = os.environ.get("QUARVEL_BENCH_ANSWER", "/tmp/quarvel-bench-optimade-10000.json")


def rows(n):
    with open(path, "rb") as f:
        data = f.read()
    start = time.perf_counter()
    answer = json.loads(data)
    out = []
    for s in answer["data"]:
        a = s.get("attributes", {})
        out.append((s.get("id", ""), a.get("chemical_formula_reduced", ""), a.get("space_group_symbol_H-M", ""),
                    a.get("space_group_crystal_system", ""), "OPTIMADE (NOMAD)",
                    "https://nomad-lab.eu/prod/rae/optimade/v1/structures/" + s.get("id", "")))
    elapsed = time.perf_counter() - start
    assert len(out) == n, len(out)
    return elapsed


serve("python %s json" % sys.version.split()[0], {"rows": rows})
