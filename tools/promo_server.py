#!/usr/bin/python3
"""A local promotion service for designers: serves the app list the title screen's strip and the exit
panel read, their icons, and takes the install registration, so both can be seen filled without the
maker's web service.

    /usr/bin/python3 tools/promo_server.py [--port 8765] [--apps 20]

then point the game at it with services.json in the data folder:

    {"service_url": "http://127.0.0.1:8765"}

Standard library only. It listens on 127.0.0.1 unless --host says otherwise.
"""

import argparse
import json
import struct
import sys
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

LIST_PATH = "/tamberloft/service/app_link/quillbright_splash/"
REGISTRATION_PATH = "/tamberloft/service/Gstore/quillbright"

NAMES = ["Bakery Blast", "Waffle Works", "Candy Cascade", "Gingerbread Run", "Cocoa Quest",
         "Sugar Rush", "Muffin Match", "Toffee Tiles", "Biscuit Bay", "Crumb Castle",
         "Jelly Jam", "Macaron Maze", "Pretzel Pop", "Donut Drop", "Fudge Fields",
         "Cupcake Cove", "Scone Street", "Praline Park", "Honey Hive", "Cookie Comet"]
COLOURS = [(0x4a, 0x90, 0xe2), (0x5c, 0xb8, 0x5c), (0xf0, 0x8c, 0x2e), (0x9b, 0x59, 0xb6),
           (0xe7, 0x4c, 0x3c), (0xf1, 0xc4, 0x0f)]


def icon_png(k, size=192):
    """A round cookie of one of the six colours on a cream tile, with a highlight."""
    r, g, b = COLOURS[k % len(COLOURS)]
    rows = []
    c = (size - 1) / 2.0
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / c
            hx, hy = x - c * 0.7, y - c * 0.7
            if d < 0.8:
                shade = 1.0 - 0.35 * d
                if (hx * hx + hy * hy) ** 0.5 < c * 0.18:
                    shade = 1.25
                row += bytes(min(255, int(v * shade)) for v in (r, g, b)) + b"\xff"
            elif d < 0.9:
                row += bytes((0x5a, 0x2d, 0x12, 0xff))
            else:
                row += bytes((0xff, 0xf4, 0xe0, 0xff))
        rows.append(bytes(row))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def app_list(base, count):
    data = []
    for k in range(count):
        name = NAMES[k % len(NAMES)] + ("" if k < len(NAMES) else " " + str(k // len(NAMES) + 1))
        data.append({
            "app_id": str(100 + k), "application_name": name,
            "application_link": "https://example.com/apps/" + str(100 + k),
            "banner": "", "package_name": "com.example.app" + str(k), "privacy_link": "https://example.com/privacy",
            "is_approve": "1", "account_id": "1", "icon_link": base + "/icons/" + str(k) + ".png",
            "desc": "A game by the same bakers.", "interstitial": "", "native": "",
            "account_name": "Example Games", "account_link": "https://example.com", "status": "1",
        })
    return {"data": data}


class Handler(BaseHTTPRequestHandler):
    apps = 20
    icons = {}

    def base(self):
        host = self.headers.get("Host") or "%s:%d" % self.server.server_address[:2]
        return "http://" + host

    def reply(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith(LIST_PATH) and self.path[len(LIST_PATH):].isdigit():
            body = json.dumps(app_list(self.base(), self.apps)).encode()
            return self.reply(200, body, "application/json")
        if self.path.startswith("/icons/") and self.path.endswith(".png"):
            stem = self.path[len("/icons/"):-len(".png")]
            if stem.isdigit() and int(stem) < self.apps:
                k = int(stem)
                if k not in self.icons:
                    self.icons[k] = icon_png(k)
                return self.reply(200, self.icons[k], "image/png")
        self.reply(404, b"not found\n", "text/plain")

    def do_POST(self):
        if self.path != REGISTRATION_PATH:
            return self.reply(404, b"not found\n", "text/plain")
        length = min(int(self.headers.get("Content-Length") or 0), 4096)
        form = parse_qs(self.rfile.read(length).decode("utf-8", "replace"))
        sys.stderr.write("registration: %s\n" % json.dumps({k: v[0] for k, v in form.items()}))
        self.reply(200, b'{"status":"ok"}', "application/json")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8765, help="0 picks a free port")
    parser.add_argument("--apps", type=int, default=20, help="records in the list (the strip takes 3)")
    args = parser.parse_args()
    Handler.apps = max(0, args.apps)
    server = ThreadingHTTPServer((args.host, args.port), Handler)
    host, port = server.server_address[:2]
    print("serving %d apps on http://%s:%d" % (Handler.apps, host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
