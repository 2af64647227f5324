#!/usr/bin/env python3
"""Writes the test molecules of tests/dna/data from standard geometry.

Run from anywhere: python3 tests/dna/data/make_molecules.py [OUTPUT_DIR]
(the files go beside this script unless another folder is named).
Plain Python 3, no packages. The sources of every number are in README.md.
"""
import math
import os
import sys

HERE = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


# ---- vectors

def add(a, b): return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]
def sub(a, b): return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]
def mul(s, a): return [s * a[0], s * a[1], s * a[2]]
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
def norm(a): return math.sqrt(dot(a, a))
def unit(a): return mul(1.0 / norm(a), a)
def dist(a, b): return norm(sub(a, b))


def angle(a, b, c):
    u, v = unit(sub(a, b)), unit(sub(c, b))
    return math.degrees(math.acos(max(-1.0, min(1.0, dot(u, v)))))


def torsion(a, b, c, d):
    b1, b2, b3 = sub(b, a), sub(c, b), sub(d, c)
    n1, n2 = cross(b1, b2), cross(b2, b3)
    return math.degrees(math.atan2(dot(unit(b2), cross(n1, n2)), dot(n1, n2)))


def place(a, b, c, bond, ang, tors):
    """The atom d with |cd| = bond, angle b-c-d = ang and torsion a-b-c-d = tors."""
    ang, tors = math.radians(ang), math.radians(tors)
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    local = [-bond * math.cos(ang), bond * math.sin(ang) * math.cos(tors), bond * math.sin(ang) * math.sin(tors)]
    return add(c, add(mul(local[0], bc), add(mul(local[1], m), mul(local[2], n))))


def rotz(p, deg):
    t = math.radians(deg)
    return [p[0] * math.cos(t) - p[1] * math.sin(t), p[0] * math.sin(t) + p[1] * math.cos(t), p[2]]


# ---- a small Levenberg-Marquardt fit with a numerical Jacobian

def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[piv] = m[piv], m[col]
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            for k in range(col, n + 1):
                m[r][k] -= f * m[col][k]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - sum(m[r][k] * x[k] for k in range(r + 1, n))) / m[r][r]
    return x


def least_squares(residuals, x, iterations=300):
    lam = 1e-3
    r = residuals(x)
    cost = sum(v * v for v in r)
    for _ in range(iterations):
        h = 1e-6
        jac = []
        for j in range(len(x)):
            xp = x[:]
            xp[j] += h
            rp = residuals(xp)
            jac.append([(rp[i] - r[i]) / h for i in range(len(r))])
        jtj = [[sum(jac[i][k] * jac[j][k] for k in range(len(r))) for j in range(len(x))] for i in range(len(x))]
        jtr = [sum(jac[i][k] * r[k] for k in range(len(r))) for i in range(len(x))]
        while True:
            a = [row[:] for row in jtj]
            for i in range(len(x)):
                a[i][i] += lam * (1 + jtj[i][i])
            step = solve(a, [-v for v in jtr])
            xn = [x[i] + step[i] for i in range(len(x))]
            rn = residuals(xn)
            cn = sum(v * v for v in rn)
            if cn < cost:
                x, r, lam = xn, rn, max(lam / 3, 1e-9)
                improved = cost - cn
                cost = cn
                break
            lam *= 4
            if lam > 1e8:
                return x, cost
        if improved < 1e-12:
            break
    return x, cost


# ---- B-DNA

# Bases in the standard base reference frame (x to the major groove, y to the
# strand I backbone, z along strand I 5'->3'); the partner base of a Watson-Crick
# pair is the same base type turned 180 degrees about x.
BASES = {
    'A': [("C1'", -2.479, 5.346), ('N9', -1.291, 4.498), ('C8', 0.024, 4.897), ('N7', 0.877, 3.902),
          ('C5', 0.071, 2.771), ('C6', 0.369, 1.398), ('N6', 1.611, 0.909), ('N1', -0.668, 0.532),
          ('C2', -1.912, 1.023), ('N3', -2.320, 2.290), ('C4', -1.267, 3.124)],
    'G': [("C1'", -2.477, 5.399), ('N9', -1.289, 4.551), ('C8', 0.023, 4.962), ('N7', 0.870, 3.969),
          ('C5', 0.071, 2.833), ('C6', 0.424, 1.460), ('O6', 1.554, 0.955), ('N1', -0.700, 0.641),
          ('C2', -1.999, 1.087), ('N2', -2.949, 0.139), ('N3', -2.342, 2.364), ('C4', -1.265, 3.177)],
    'C': [("C1'", -2.477, 5.402), ('N1', -1.285, 4.542), ('C2', -1.472, 3.158), ('O2', -2.628, 2.709),
          ('N3', -0.391, 2.344), ('C4', 0.837, 2.868), ('N4', 1.875, 2.027), ('C5', 1.056, 4.275),
          ('C6', -0.023, 5.068)],
    'T': [("C1'", -2.481, 5.354), ('N1', -1.284, 4.500), ('C2', -1.462, 3.135), ('O2', -2.562, 2.608),
          ('N3', -0.298, 2.407), ('C4', 0.994, 2.897), ('O4', 1.944, 2.119), ('C5', 1.106, 4.338),
          ('C7', 2.466, 4.961), ('C6', -0.024, 5.057)],
}
BASE_BONDS = {
    'A': ['N9-C8', 'C8-N7', 'N7-C5', 'C5-C6', 'C6-N6', 'C6-N1', 'N1-C2', 'C2-N3', 'N3-C4', 'C4-C5', 'C4-N9'],
    'G': ['N9-C8', 'C8-N7', 'N7-C5', 'C5-C6', 'C6-O6', 'C6-N1', 'N1-C2', 'C2-N2', 'C2-N3', 'N3-C4', 'C4-C5',
          'C4-N9'],
    'C': ['N1-C2', 'C2-O2', 'C2-N3', 'N3-C4', 'C4-N4', 'C4-C5', 'C5-C6', 'C6-N1'],
    'T': ['N1-C2', 'C2-O2', 'C2-N3', 'N3-C4', 'C4-O4', 'C4-C5', 'C5-C7', 'C5-C6', 'C6-N1'],
}
PARTNER = {'A': 'T', 'T': 'A', 'G': 'C', 'C': 'G'}
RISE, TWIST = 3.38, 36.0

BONDS = {("C1'", "O4'"): 1.420, ("C1'", "C2'"): 1.521, ("C2'", "C3'"): 1.525, ("C3'", "C4'"): 1.528,
         ("C4'", "O4'"): 1.446, ("C3'", "O3'"): 1.431, ("C4'", "C5'"): 1.510, ("C5'", "O5'"): 1.440,
         ("O5'", 'P'): 1.593, ('P', 'OP1'): 1.485, ('P', 'OP2'): 1.485, ("O3'", '+P'): 1.607}
ANGLES = [("N9", "C1'", "O4'", 108.3), ("N9", "C1'", "C2'", 114.2), ("O4'", "C1'", "C2'", 106.0),
          ("C1'", "C2'", "C3'", 102.5), ("C2'", "C3'", "C4'", 103.1), ("C3'", "C4'", "O4'", 105.6),
          ("C4'", "O4'", "C1'", 109.6), ("C2'", "C3'", "O3'", 110.6), ("C4'", "C3'", "O3'", 110.3),
          ("C3'", "C4'", "C5'", 114.7), ("O4'", "C4'", "C5'", 109.4), ("C4'", "C5'", "O5'", 110.2),
          ("C5'", "O5'", "P", 120.9), ("O5'", "P", "OP1", 108.1), ("O5'", "P", "OP2", 108.3),
          ("OP1", "P", "OP2", 119.6), ("-O3'", "P", "O5'", 104.0), ("-O3'", "P", "OP1", 107.4),
          ("-O3'", "P", "OP2", 108.3), ("C3'", "O3'", "+P", 119.7)]
# Backbone torsions of the fibre model, held loosely: the bond lengths, the
# angles and the helical closure of O3'-P decide.
TORSIONS = [("-O3'", "P", "O5'", "C5'", -47.0), ("P", "O5'", "C5'", "C4'", -146.0),
            ("O5'", "C5'", "C4'", "C3'", 36.0), ("C5'", "C4'", "C3'", "O3'", 156.0),
            ("C4'", "C3'", "O3'", "+P", 155.0), ("C3'", "O3'", "+P", "+O5'", -95.0),
            ("O4'", "C1'", "N9", "C4", -98.0)]
FREE = ["O4'", "C2'", "C3'", "C4'", "O3'", "C5'", "O5'", "P", "OP1", "OP2"]


def screw(p, steps=1):
    q = rotz(p, TWIST * steps)
    return [q[0], q[1], q[2] + RISE * steps]


def dyad(p):
    return [p[0], -p[1], -p[2]]


def initial_backbone(fixed):
    """A build along the chain from the base with the target values."""
    g = dict(fixed)
    g["O4'"] = place(g['C4'], g['N9'], g["C1'"], 1.420, 108.3, -98.0)
    g["C2'"] = place(g['C4'], g['N9'], g["C1'"], 1.521, 114.2, -98.0 - 120.0)
    g["C3'"] = place(g["O4'"], g["C1'"], g["C2'"], 1.525, 102.5, 35.0)
    g["C4'"] = place(g["C1'"], g["C2'"], g["C3'"], 1.528, 103.1, -35.0)
    g["C5'"] = place(g["C2'"], g["C3'"], g["C4'"], 1.510, 114.7, 21.0 - 120.0)
    g["O3'"] = place(g["C5'"], g["C4'"], g["C3'"], 1.431, 110.3, 156.0)
    g["O5'"] = place(g["C3'"], g["C4'"], g["C5'"], 1.440, 110.2, 36.0)
    g['P'] = place(g["C4'"], g["C5'"], g["O5'"], 1.593, 120.9, -146.0)
    g['OP1'] = place(g["C5'"], g["O5'"], g['P'], 1.485, 108.1, 73.0)
    g['OP2'] = place(g["C5'"], g["O5'"], g['P'], 1.485, 108.3, -167.0)
    return g


def fit_backbone():
    """One strand I nucleotide's backbone in the frame of its base pair."""
    fixed = {name: [x, y, 0.0] for name, x, y in BASES['A']}
    g = initial_backbone(fixed)

    def atoms_of(x):
        a = dict(fixed)
        for k, name in enumerate(FREE):
            a[name] = x[3 * k:3 * k + 3]
        return a

    def residuals(x):
        a = atoms_of(x)
        r = []
        for (p, q), length in BONDS.items():
            r.append(20.0 * (dist(backbone_atom(a, p), backbone_atom(a, q)) - length))
        for p, q, s, value in ANGLES:
            r.append(0.3 * math.radians(angle(backbone_atom(a, p), backbone_atom(a, q), backbone_atom(a, s)) - value) * 10)
        for p, q, s, t, value in TORSIONS:
            d = (torsion(backbone_atom(a, p), backbone_atom(a, q), backbone_atom(a, s), backbone_atom(a, t)) - value + 180.0) % 360.0 - 180.0
            r.append(0.3 * math.radians(d))
        # Keep clear of the neighbouring nucleotides and of the partner strand.
        # Contacts across the O3'-P link are left to the bonded terms.
        near = ([screw(a[n], -1) for n in a if n not in ("O3'", "C3'", "C4'", "C2'")] +
                [screw(a[n], 1) for n in a if n not in ('P', 'OP1', 'OP2', "O5'")] +
                [dyad(screw(a[n], s)) for n in a for s in (-1, 0, 1)])
        for n in ('OP1', 'OP2', 'P', "O5'", "C5'", "C2'"):
            for q in near:
                d = dist(a[n], q)
                if 1.7 < d < 3.0:
                    r.append(5.0 * (3.0 - d))
        return r

    x0 = [v for name in FREE for v in g[name]]
    # The repulsion terms change in number; pad to a fixed length.
    size = len(residuals(x0)) + 400

    def padded(x):
        r = residuals(x)
        return r + [0.0] * (size - len(r))

    x, cost = least_squares(padded, x0)
    return atoms_of(x), cost


def backbone_atom(backbone, name):
    """An atom of the fitted nucleotide or, with a sign, of its neighbour along the strand."""
    if name[0] in '+-':
        return screw(backbone[name[1:]], 1 if name[0] == '+' else -1)
    return backbone[name]


def check_stereo(a):
    """D-deoxyribose, beta: base and C5' on one face of the ring, O3' on the other."""
    ring = [a["O4'"], a["C1'"], a["C2'"], a["C3'"], a["C4'"]]
    centre = mul(0.2, [sum(p[k] for p in ring) for k in range(3)])
    n = [0.0, 0.0, 0.0]
    for i in range(5):
        p, q = ring[i], ring[(i + 1) % 5]
        n = add(n, [(p[1] - q[1]) * (p[2] + q[2]), (p[2] - q[2]) * (p[0] + q[0]), (p[0] - q[0]) * (p[1] + q[1])])
    side = lambda name: dot(sub(a[name], centre), n)
    assert side('N9') < 0 and side("C5'") < 0 and side("O3'") > 0, 'wrong sugar stereochemistry'


BACKBONE_ORDER = ['P', 'OP1', 'OP2', "O5'", "C5'", "C4'", "O4'", "C3'", "O3'", "C2'", "C1'"]


def nucleotide(base, backbone, first):
    """Atom (name, element, position) of one nucleotide in its base-pair frame, strand I."""
    out = []
    base_atoms = {name: [x, y, 0.0] for name, x, y in BASES[base]}
    for name in BACKBONE_ORDER:
        if first and name in ('P', 'OP1', 'OP2'):
            continue
        pos = base_atoms["C1'"] if name == "C1'" else backbone[name]
        out.append((name, name[0], pos))
    for name, x, y in BASES[base]:
        if name != "C1'":
            out.append((name, name[0], [x, y, 0.0]))
    return out


def duplex(sequence):
    backbone, cost = fit_backbone()
    check_stereo(backbone)
    n = len(sequence)
    atoms = []  # (chain, residue number, residue name, atom name, element, position)
    for i, base in enumerate(sequence):
        for name, element, p in nucleotide(base, backbone, i == 0):
            atoms.append(('A', i + 1, 'D' + base, name, element, screw(p, i)))
    for k in range(1, n + 1):
        pair = n - k  # chain B residue k pairs with chain A residue n + 1 - k
        base = PARTNER[sequence[pair]]
        for name, element, p in nucleotide(base, backbone, k == 1):
            atoms.append(('B', k, 'D' + base, name, element, screw(dyad(p), pair)))
    return atoms, backbone, cost


def pdb_name(name, element):
    return (' ' + name).ljust(4) if len(element) == 1 and len(name) < 4 else name.ljust(4)


def write_pdb(path, atoms, title):
    lines = ['REMARK   1 ' + title]
    serial = 0
    previous_chain = None
    for chain, res, resname, name, element, p in atoms:
        if previous_chain is not None and chain != previous_chain:
            serial += 1
            lines.append('TER   %5d      %3s %1s%4d' % (serial, last[0], previous_chain, last[1]))
        serial += 1
        lines.append('ATOM  %5d %s %3s %1s%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s' %
                     (serial, pdb_name(name, element), resname.rjust(3), chain, res, p[0], p[1], p[2], 1.0, 20.0,
                      element.rjust(2)))
        previous_chain, last = chain, (resname.rjust(3), res)
    serial += 1
    lines.append('TER   %5d      %3s %1s%4d' % (serial, last[0], previous_chain, last[1]))
    lines.append('END')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def find(atoms, chain, res, name):
    for k, a in enumerate(atoms):
        if a[0] == chain and a[1] == res and a[3] == name:
            return k
    raise KeyError((chain, res, name))


def swing(atoms, moved, pivot, away, target, normal):
    """Turns the atoms `moved` about the axis through `pivot` along `normal` until
    the first of them lies `target` from `away`; every distance to the pivot stays."""
    def turned(k, t):
        p = sub(atoms[k][5], atoms[pivot][5])
        u = unit(normal)
        c, s = math.cos(t), math.sin(t)
        q = add(add(mul(c, p), mul(s, cross(u, p))), mul((1 - c) * dot(u, p), u))
        return add(q, atoms[pivot][5])

    def gap(t):
        return dist(turned(moved[0], t), atoms[away][5]) - target
    lo, hi = 0.0, 0.0
    step = 0.01 if gap(0.01) > gap(0.0) else -0.01
    while gap(hi) < 0:
        hi += step
    for _ in range(100):
        mid = 0.5 * (lo + hi)
        if gap(mid) < 0:
            lo = mid
        else:
            hi = mid
    result = list(atoms)
    for k in moved:
        a = result[k]
        result[k] = (a[0], a[1], a[2], a[3], a[4], turned(k, hi))
    return result


def plane_normal(points):
    c = mul(1.0 / len(points), [sum(p[k] for p in points) for k in range(3)])
    n = [0.0, 0.0, 0.0]
    for i in range(len(points)):
        p, q = sub(points[i], c), sub(points[(i + 1) % len(points)], c)
        n = add(n, cross(p, q))
    return unit(n)


def report_duplex(atoms, backbone):
    p = backbone['P']
    print('  P radius %.2f A, P-P along the strand %.2f A' % (math.hypot(p[0], p[1]), dist(p, screw(p))))
    print("  O3'-P %.3f A" % dist(backbone["O3'"], screw(p)))
    names = {(a[0], a[1], a[3]): a[5] for a in atoms}
    print("  C1'-C1' across a pair %.2f A" % dist(names[('A', 1, "C1'")], names[('B', 12, "C1'")]))
    # Bond check within every base and no non-bonded contact under 2.2 A.
    for k, a in enumerate(atoms):
        for b in atoms[k + 1:]:
            d = dist(a[5], b[5])
            assert d > 1.15, (a[:4], b[:4], d)
    for chain, res, resname, name, element, pos in atoms:
        if name == 'N1':
            base = resname[1]
            for bond in BASE_BONDS[base]:
                u, v = bond.split('-')
                d = dist(names[(chain, res, u)], names[(chain, res, v)])
                assert 1.2 < d < 1.55, (chain, res, bond, d)


def write_dna():
    sequence = 'CGCGAATTCGCG'
    atoms, backbone, cost = duplex(sequence)
    print('B-DNA backbone fit, cost %.3g' % cost)
    for p, q, s, t, value in TORSIONS:
        print('  torsion %s-%s-%s-%s %.1f (fibre %.1f)' % (p, q, s, t, torsion(*(backbone_atom(backbone, n) for n in
                                                                                (p, q, s, t))), value))
    report_duplex(atoms, backbone)
    title = 'B-DNA CGCGAATTCGCG, standard base geometry on the fibre helix (rise 3.38 A, twist 36 deg)'
    write_pdb(os.path.join(HERE, 'bdna_cgcgaattcgcg.pdb'), atoms, title)

    # Guanine of chain A residue 4: C2 and N2 swung about N3 until N1-C2 is 2.1 A.
    n1, c2, n2, n3 = (find(atoms, 'A', 4, n) for n in ('N1', 'C2', 'N2', 'N3'))
    base = [atoms[find(atoms, 'A', 4, n)][5] for n in ('N1', 'C2', 'N3', 'C4', 'C5', 'C6')]
    stretched = swing(atoms, [c2, n2], n3, n1, 2.1, plane_normal(base))
    print('  stretched G: N1-C2 %.3f, C2-N3 %.3f A' % (dist(stretched[n1][5], stretched[c2][5]),
                                                     dist(stretched[c2][5], stretched[n3][5])))
    write_pdb(os.path.join(HERE, 'bdna_stretched_guanine.pdb'), stretched,
              title + '; chain A G4 N1-C2 stretched to 2.1 A')

    # Sugar of chain B residue 7: C2' swung about C1' until C2'-C3' is 2.3 A.
    c1, c2p, c3p = (find(atoms, 'B', 7, n) for n in ("C1'", "C2'", "C3'"))
    ring = [atoms[find(atoms, 'B', 7, n)][5] for n in ("C1'", "C2'", "C3'", "C4'", "O4'")]
    stretched = swing(atoms, [c2p], c1, c3p, 2.3, plane_normal(ring))
    print("  stretched sugar: C2'-C3' %.3f A" % dist(stretched[c2p][5], stretched[c3p][5]))
    write_pdb(os.path.join(HERE, 'bdna_stretched_sugar.pdb'), stretched,
              title + "; chain B residue 7 C2'-C3' stretched to 2.3 A")


# ---- small molecules

def write_xyz(name, atoms, comment):
    with open(os.path.join(HERE, name + '.xyz'), 'w') as f:
        f.write('%d\n%s\n' % (len(atoms), comment))
        for element, p in atoms:
            f.write('%-2s %12.6f %12.6f %12.6f\n' % (element, p[0], p[1], p[2]))


def polygon(n, side, centre, phase=0.0):
    r = side / (2 * math.sin(math.pi / n))
    return [[centre[0] + r * math.cos(phase + 2 * math.pi * k / n),
             centre[1] + r * math.sin(phase + 2 * math.pi * k / n), 0.0] for k in range(n)]


def hydrogens(carbons, bonds, length):
    """One H per carbon with two C neighbours in a plane, along the outer bisector."""
    out = []
    for k, c in enumerate(carbons):
        nb = [carbons[j] for j in bonds.get(k, [])]
        if len(nb) == 2:
            d = unit(add(unit(sub(c, nb[0])), unit(sub(c, nb[1]))))
            out.append(('H', add(c, mul(length, d))))
    return out


def neighbours(points, limit):
    nb = {}
    for i, p in enumerate(points):
        nb[i] = [j for j, q in enumerate(points) if j != i and dist(p, q) < limit]
    return nb


def benzene():
    c = polygon(6, 1.39, [0, 0, 0])
    return [('C', p) for p in c] + hydrogens(c, neighbours(c, 1.6), 1.09)


def naphthalene():
    # Two regular hexagons of side 1.40 A sharing the C9-C10 bond along y.
    h = 1.40 * math.sqrt(3) / 2
    left = polygon(6, 1.40, [-h, 0, 0], math.pi / 6)
    right = polygon(6, 1.40, [h, 0, 0], math.pi / 6)
    carbons = left + [p for p in right if min(dist(p, q) for q in left) > 0.1]
    return [('C', p) for p in carbons] + hydrogens(carbons, neighbours(carbons, 1.6), 1.09)


def tetrahedral_hydrogens(carbons, length):
    """Hydrogens that fill every sp3 carbon up to four neighbours."""
    out = []
    nb = neighbours(carbons, 1.7)
    for k, c in enumerate(carbons):
        bonds = [unit(sub(carbons[j], c)) for j in nb[k]]
        if len(bonds) == 3:
            out.append(('H', add(c, mul(length, mul(-1, unit(add(add(bonds[0], bonds[1]), bonds[2])))))))
        elif len(bonds) == 2:
            b = mul(-1, unit(add(bonds[0], bonds[1])))
            p = unit(cross(bonds[0], bonds[1]))
            half = math.radians(109.47 / 2)
            for sign in (1, -1):
                out.append(('H', add(c, mul(length, add(mul(math.cos(half), b), mul(sign * math.sin(half), p))))))
    return out


def adamantane():
    # The diamond fragment C10H16 with C-C 1.54 A and tetrahedral angles.
    s = 1.54 / math.sqrt(3)
    ch = [[1, 1, 1], [1, -1, -1], [-1, 1, -1], [-1, -1, 1]]
    ch2 = [[2, 0, 0], [-2, 0, 0], [0, 2, 0], [0, -2, 0], [0, 0, 2], [0, 0, -2]]
    carbons = [mul(s, p) for p in ch + ch2]
    return [('C', p) for p in carbons] + tetrahedral_hydrogens(carbons, 1.10)


def cubane():
    # A cube of edge 1.571 A (C8H8), C-H 1.10 A along the body diagonals.
    e = 1.571 / 2
    atoms = []
    corners = [[x, y, z] for x in (-e, e) for y in (-e, e) for z in (-e, e)]
    atoms += [('C', p) for p in corners]
    atoms += [('H', add(p, mul(1.10, unit(p)))) for p in corners]
    return atoms


def fullerene():
    # Truncated icosahedron: two atoms on every icosahedron edge, a fraction t from
    # each end, with t L = 1.45 A (pentagon edges) and (1 - 2t) L = 1.40 A.
    phi = (1 + math.sqrt(5)) / 2
    ico = []
    for a in (-1, 1):
        for b in (-phi, phi):
            ico += [[0, a, b], [a, b, 0], [b, 0, a]]
    t = 1.0 / (2 + 1.40 / 1.45)
    edge = 1.45 / t
    ico = [mul(edge / 2, p) for p in ico]
    atoms = []
    for i, p in enumerate(ico):
        for j, q in enumerate(ico):
            if i != j and abs(dist(p, q) - edge) < 1e-6:
                atoms.append(('C', add(p, mul(t, sub(q, p)))))
    return atoms


def porphine():
    # Idealised D4h free-base porphine: regular pyrrole pentagons of side 1.40 A
    # with N towards the centre, joined by meso carbons 1.39 A from both alpha
    # carbons; the N-centre distance is chosen so that Ca-Cm-Ca is 127 degrees.
    r5 = 1.40 / (2 * math.sin(math.pi / 5))

    def build(rn):
        rings = []
        for k in range(4):
            th = math.pi / 2 * k
            centre = [(rn + r5) * math.cos(th), (rn + r5) * math.sin(th), 0.0]
            rings.append(polygon(5, 1.40, centre, th + math.pi))  # vertex 0: N
        metas = []
        for k in range(4):
            a, b = min(((p, q) for p in rings[k][1:] for q in rings[(k + 1) % 4][1:]), key=lambda pq: dist(*pq))
            mid = mul(0.5, add(a, b))
            half = dist(a, b) / 2
            metas.append((a, add(mid, mul(math.sqrt(max(0.0, 1.39 ** 2 - half ** 2)), unit(mid))), b))
        return rings, metas

    lo, hi = 1.6, 2.6
    for _ in range(60):
        rn = 0.5 * (lo + hi)
        rings, metas = build(rn)
        # A wider core pulls the alpha carbons apart and opens the meso angle.
        if angle(*metas[0]) > 127.0:
            hi = rn
        else:
            lo = rn
    rings, metas = build(rn)
    atoms = []
    for ring in rings:
        atoms.append(('N', ring[0]))
        atoms += [('C', p) for p in ring[1:]]
    atoms += [('C', m[1]) for m in metas]
    heavy = [p for e, p in atoms]
    nb = neighbours(heavy, 1.6)
    hs = []
    for k, (e, p) in enumerate(atoms):
        if e == 'C' and len(nb[k]) == 2:
            d = unit(add(unit(sub(p, heavy[nb[k][0]])), unit(sub(p, heavy[nb[k][1]]))))
            hs.append(('H', add(p, mul(1.08, d))))
    # Inner hydrogens on two opposite nitrogens.
    for ring in (rings[0], rings[2]):
        hs.append(('H', sub(ring[0], mul(1.01, unit(ring[0])))))
    return atoms + hs


def write_small():
    write_xyz('benzene', benzene(), 'benzene C6H6, C-C 1.39 A, C-H 1.09 A')
    write_xyz('naphthalene', naphthalene(), 'naphthalene C10H8, regular hexagons of side 1.40 A')
    write_xyz('adamantane', adamantane(), 'adamantane C10H16, C-C 1.54 A, tetrahedral')
    write_xyz('cubane', cubane(), 'cubane C8H8, cube edge 1.571 A')
    write_xyz('c60', fullerene(), 'C60 truncated icosahedron, 6-6 bonds 1.40 A, 5-6 bonds 1.45 A')
    write_xyz('porphine', porphine(), 'free-base porphine C20H14N4, idealised D4h frame')


if __name__ == '__main__':
    write_small()
    write_dna()
