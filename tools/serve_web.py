#!/usr/bin/env python3
"""Serves the browser build's folder over HTTP, sending a file's precompressed copy (FILE.br, then
FILE.gz, made by tools/build-web.sh) when the browser accepts that encoding, with the type of the file
itself, Content-Encoding and Vary: Accept-Encoding. Everything else is Python's own file server.

    serve_web.py PORT ADDRESS FOLDER
"""
import functools
import http.server
import os
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript", ".webmanifest": "application/manifest+json"}

    def accepted(self):
        header = self.headers.get("Accept-Encoding", "")
        offered = set()
        for part in header.split(","):
            name, _, params = part.strip().partition(";")
            if params.strip().replace(" ", "") in ("q=0", "q=0.0", "q=0.00", "q=0.000"):
                continue
            offered.add(name.strip().lower())
        return offered

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()
            path = index
        if not os.path.isfile(path):
            return super().send_head()
        offered = self.accepted()
        for name, suffix in ENCODINGS:
            packed = path + suffix
            if name in offered and os.path.isfile(packed):
                try:
                    f = open(packed, "rb")
                except OSError:
                    break
                fs = os.fstat(f.fileno())
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", name)
                self.send_header("Content-Length", str(fs.st_size))
                self.send_header("Vary", "Accept-Encoding")
                self.send_header("Last-Modified", self.date_time_string(fs.st_mtime))
                self.end_headers()
                return f
        return super().send_head()


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    port, address, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer((address, port), handler) as server:
        server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
