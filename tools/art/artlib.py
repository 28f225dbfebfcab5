"""Small helpers for writing the game's SVG art by hand-tuned code.

Every file gets its own id prefix so that SVGs can be nested into one document (the tile export
does that) without their gradient or filter ids colliding.
"""

import math

# Cookie colours 1..6: light, mid, dark, deep (outline).
PALETTE = {
    "blue": ("#9ad8ff", "#3da2f2", "#1f6fc4", "#134a86"),
    "green": ("#b4f08a", "#5cc83c", "#2f9426", "#1c6418"),
    "orange": ("#ffd08a", "#ff9a30", "#e0680e", "#9c4306"),
    "purple": ("#dcb2ff", "#a666ea", "#7337c4", "#4c1f8a"),
    "red": ("#ffa3a3", "#f2464f", "#c21f2e", "#84101c"),
    "yellow": ("#fff6ad", "#ffd93a", "#eba70d", "#a06d04"),
}
COLORS = ["blue", "green", "orange", "purple", "red", "yellow"]

DOUGH = ("#f9dca4", "#e0a45e", "#b7743a", "#744219")
CHOC = ("#9a5f38", "#6e3c1f", "#4a2412", "#2a1208")


def f(v):
    """Compact number text."""
    if abs(v - round(v)) < 1e-6:
        return str(int(round(v)))
    return ("%.2f" % v).rstrip("0").rstrip(".")


class Doc:
    """One SVG file: collects defs and body, hands out unique ids."""

    def __init__(self, prefix, w, h, vb=None):
        self.prefix = prefix
        self.w, self.h = w, h
        self.vb = vb or (0, 0, w, h)
        self.defs = []
        self.body = []
        self.n = 0
        self.cache = {}

    def uid(self, kind="i"):
        self.n += 1
        return "%s-%s%d" % (self.prefix, kind, self.n)

    def add(self, *parts):
        self.body.extend(parts)

    def lin(self, stops, x1=0, y1=0, x2=0, y2=1, units=None, extra=""):
        key = ("lin", tuple(stops), x1, y1, x2, y2, units, extra)
        if key in self.cache:
            return self.cache[key]
        i = self.uid("g")
        u = ' gradientUnits="userSpaceOnUse"' if units == "user" else ""
        s = "".join(_stop(st) for st in stops)
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s%s>%s</linearGradient>'
                         % (i, f(x1), f(y1), f(x2), f(y2), u, extra, s))
        self.cache[key] = "url(#%s)" % i
        return self.cache[key]

    def rad(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None):
        key = ("rad", tuple(stops), cx, cy, r, fx, fy, units)
        if key in self.cache:
            return self.cache[key]
        i = self.uid("g")
        u = ' gradientUnits="userSpaceOnUse"' if units == "user" else ""
        foc = ""
        if fx is not None:
            foc = ' fx="%s" fy="%s"' % (f(fx), f(fy))
        s = "".join(_stop(st) for st in stops)
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s%s>%s</radialGradient>'
                         % (i, f(cx), f(cy), f(r), foc, u, s))
        self.cache[key] = "url(#%s)" % i
        return self.cache[key]

    def blur(self, sd):
        key = ("blur", sd)
        if key in self.cache:
            return self.cache[key]
        i = self.uid("f")
        self.defs.append('<filter id="%s" x="-30%%" y="-30%%" width="160%%" height="160%%">'
                         '<feGaussianBlur stdDeviation="%s"/></filter>' % (i, f(sd)))
        self.cache[key] = "url(#%s)" % i
        return self.cache[key]

    def clip(self, inner):
        key = ("clip", inner)
        if key in self.cache:
            return self.cache[key]
        i = self.uid("c")
        self.defs.append('<clipPath id="%s">%s</clipPath>' % (i, inner))
        self.cache[key] = "url(#%s)" % i
        return self.cache[key]

    def text(self):
        vb = " ".join(f(v) for v in self.vb)
        d = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="%s">\n%s\n%s\n</svg>\n'
                % (f(self.w), f(self.h), vb, d, "\n".join(self.body)))


def _stop(st):
    off, col = st[0], st[1]
    op = st[2] if len(st) > 2 else 1
    o = "" if op == 1 else ' stop-opacity="%s"' % f(op)
    return '<stop offset="%s" stop-color="%s"%s/>' % (f(off), col, o)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append('%s="%s"' % (k.rstrip("_").replace("_", "-"), v if isinstance(v, str) else f(v)))
    return " ".join(out)


def path(d, **kw):
    return '<path d="%s" %s/>' % (d, attrs(**kw))


def circle(cx, cy, r, **kw):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), attrs(**kw))


def ellipse(cx, cy, rx, ry, **kw):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), attrs(**kw))


def rect(x, y, w, h, rx=0, **kw):
    r = ' rx="%s"' % f(rx) if rx else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s %s/>' % (f(x), f(y), f(w), f(h), r, attrs(**kw))


def g(inner, **kw):
    if isinstance(inner, (list, tuple)):
        inner = "".join(inner)
    a = attrs(**kw)
    return "<g%s>%s</g>" % (" " + a if a else "", inner)


def scale_about(s, cx, cy, sy=None):
    sy = s if sy is None else sy
    return "matrix(%s 0 0 %s %s %s)" % (f(s), f(sy), f(cx * (1 - s)), f(cy * (1 - sy)))


def rounded_poly(pts, r):
    """Closed polygon with every corner rounded by cutting r (or r[i]) along both edges."""
    n = len(pts)
    rs = r if isinstance(r, (list, tuple)) else [r] * n
    out = []
    for i in range(n):
        p, v, nx = pts[i - 1], pts[i], pts[(i + 1) % n]
        a = _toward(v, p, rs[i])
        b = _toward(v, nx, rs[i])
        out.append(("M" if i == 0 else "L") + "%s %s" % (f(a[0]), f(a[1])))
        out.append("Q%s %s %s %s" % (f(v[0]), f(v[1]), f(b[0]), f(b[1])))
    return "".join(out) + "Z"


def _toward(a, b, d):
    dx, dy = b[0] - a[0], b[1] - a[1]
    ln = math.hypot(dx, dy)
    t = min(d / ln, 0.5) if ln else 0
    return (a[0] + dx * t, a[1] + dy * t)


def star_pts(cx, cy, ro, ri, n=5, rot=-90):
    pts = []
    for k in range(2 * n):
        a = math.radians(rot + k * 180 / n)
        rr = ro if k % 2 == 0 else ri
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def star_path(cx, cy, ro, ri, n=5, r_out=3, r_in=2, rot=-90):
    rs = [r_out if k % 2 == 0 else r_in for k in range(2 * n)]
    return rounded_poly(star_pts(cx, cy, ro, ri, n, rot), rs)


def circle_path(cx, cy, r):
    return "M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0Z" % (f(cx - r), f(cy), f(r), f(r), f(2 * r), f(r), f(r),
                                                        f(-2 * r))


def ring_sector(cx, cy, r0, r1, a0, a1):
    """Annulus sector between angles a0..a1 (degrees, clockwise from +x)."""
    def pt(r, a):
        t = math.radians(a)
        return cx + r * math.cos(t), cy + r * math.sin(t)
    large = 1 if (a1 - a0) % 360 > 180 else 0
    p0, p1, p2, p3 = pt(r1, a0), pt(r1, a1), pt(r0, a1), pt(r0, a0)
    return ("M%s %sA%s %s 0 %d 1 %s %sL%s %sA%s %s 0 %d 0 %s %sZ"
            % (f(p0[0]), f(p0[1]), f(r1), f(r1), large, f(p1[0]), f(p1[1]), f(p2[0]), f(p2[1]), f(r0), f(r0),
               large, f(p3[0]), f(p3[1])))


def shadow(doc, shape_d, dy=4, sd=2.4, op=0.32, color="#3b1e08", transform=None):
    """Soft drop shadow of a path under the piece."""
    t = "translate(0 %s)" % f(dy)
    if transform:
        t = t + " " + transform
    return path(shape_d, fill=color, opacity=op, filter=doc.blur(sd), transform=t)


def gloss(doc, clip_d, cx=38, cy=30, rx=24, ry=13, rot=-28, op=0.75, clip_transform=None):
    """The soft white highlight on the upper left of a glazed surface."""
    cl = doc.clip(path(clip_d, transform=clip_transform))
    grad = doc.lin([(0, "#ffffff", op), (1, "#ffffff", 0)], 0, 0, 0, 1)
    return g(ellipse(cx, cy, rx, ry, fill=grad, transform="rotate(%s %s %s)" % (f(rot), f(cx), f(cy))),
             clip_path=cl)
