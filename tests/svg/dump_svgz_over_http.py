#!/usr/bin/env python3
"""Serves a folder over HTTP on a free local port, with ".svgz" files sent as web servers send
them (SVG with the gzip content encoding), and prints the DOM headless Chromium builds from one
file of it.

    dump_svgz_over_http.py <folder> <file name> <chromium> <profile folder>
"""
import functools
import http.server
import subprocess
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return "image/svg+xml"

    def end_headers(self):
        if self.path.endswith(".svgz"):
            self.send_header("Content-Encoding", "gzip")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    folder, name, browser, profile = sys.argv[1:5]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/{name}"
    result = subprocess.run(
        ["timeout", "120", browser, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile,
         "--dump-dom", url],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    server.shutdown()
    sys.stdout.buffer.write(result.stdout)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
