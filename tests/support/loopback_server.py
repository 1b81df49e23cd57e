#!/usr/bin/env python3
"""A loopback HTTP(S) server for Kanorive's tests.

Binds 127.0.0.1 on a free port and prints "PORT <n>" once it listens. Serves canned answers from a routes file
(re-read whenever it changes) and files under a root directory, keeps HTTP/1.1 connections alive, and logs every
request as one JSON line. Ends when its standard input closes, so a crashed test leaves no server behind.

Routes file: a JSON object mapping a path with its query ("/a/b?x=1") to an answer:
  {"status": 200, "body": "text", "body_base64": "...", "headers": {"Name": "value"},
   "stall_seconds": 0, "close_without_answer": false,
   "drip_bytes_per_second": 0,  # the body goes out one byte at a time at this rate; 0: at once
   "endless": false,            # the body is sent again and again, never ending
   "sequence": [answer, ...]}   # answered in order, the last one repeats
Content-Length is added unless the answer's headers name it, the status has no body or the body is endless.
Routes win over --root.
"""

import argparse
import base64
import http.server
import itertools
import json
import mimetypes
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

CONTENT_TYPES = {
    ".m3u8": "application/vnd.apple.mpegurl",
    ".m3u": "audio/x-mpegurl",
    ".ts": "video/mp2t",
    ".aac": "audio/aac",
    ".m4a": "audio/mp4",
    ".mp4": "video/mp4",
    ".json": "application/json",
    ".html": "text/html; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
}
TLS_VERSIONS = {"1.2": ssl.TLSVersion.TLSv1_2, "1.3": ssl.TLSVersion.TLSv1_3}
NO_BODY_STATUSES = {204, 304}


class Routes:
    """The routes file, re-read when it changes; counts the answers each sequence has given."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.stamp = None
        self.routes = {}
        self.consumed = {}

    def _reload(self):
        try:
            st = os.stat(self.path)
        except FileNotFoundError:
            return
        stamp = (st.st_ino, st.st_mtime_ns, st.st_size)
        if stamp == self.stamp:
            return
        with open(self.path, "rb") as f:
            routes = json.load(f)
        # A sequence starts again only when its own definition changed.
        for key in list(self.consumed):
            if key not in routes or routes[key] != self.routes.get(key):
                del self.consumed[key]
        self.routes = routes
        self.stamp = stamp

    def answer_for(self, path):
        if not self.path:
            return None
        with self.lock:
            self._reload()
            route = self.routes.get(path)
            if route is None:
                return None
            sequence = route.get("sequence")
            if not sequence:
                return route
            index = self.consumed.get(path, 0)
            self.consumed[path] = index + 1
            return sequence[min(index, len(sequence) - 1)]


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    block_on_close = False
    allow_reuse_address = True

    def __init__(self, args, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.args = args
        self.context = context
        self.routes = Routes(args.routes)
        self.log_lock = threading.Lock()
        self.log_file = open(args.log, "a", encoding="utf-8") if args.log else None
        self.connection_ids = itertools.count(1)

    def log_request_record(self, record):
        if not self.log_file:
            return
        line = json.dumps(record, ensure_ascii=False)
        with self.log_lock:
            self.log_file.write(line + "\n")
            self.log_file.flush()

    def handle_error(self, request, client_address):
        # Failed handshakes and clients that hang up are what many tests are about; only our own faults matter.
        error = sys.exc_info()[1]
        if isinstance(error, OSError):  # ssl.SSLError, resets, time-outs
            if self.args.verbose:
                print(f"connection from {client_address}: {error!r}", file=sys.stderr, flush=True)
            return
        super().handle_error(request, client_address)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LoopbackServer/1"
    # The head and the body go out in separate writes; without this the body waits for a delayed ACK.
    disable_nagle_algorithm = True

    def version_string(self):
        return self.server_version

    def setup(self):
        self.connection_id = next(self.server.connection_ids)
        self.server_name = None
        self.tls_version = None
        if self.server.context:
            # The handshake runs here, on the connection's own thread, so a silent client blocks nobody else.
            self.request = self.server.context.wrap_socket(self.request, server_side=True)
            self.server_name = getattr(self.request, "requested_server_name", None)
            self.tls_version = self.request.version()
        super().setup()

    def finish(self):
        try:
            super().finish()
        finally:
            if self.server.context:
                # The TLS socket replaced the one the server knows, so it is closed here.
                try:
                    self.request.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                self.request.close()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        if self.server.args.verbose:
            super().log_message(format, *args)

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        self.server.log_request_record({
            "connection": self.connection_id,
            "client_port": self.client_address[1],
            "method": self.command,
            "path": self.path,
            "version": self.request_version,
            "headers": [[name, value] for name, value in self.headers.items()],
            "server_name": self.server_name,
            "tls_version": self.tls_version,
        })
        if self.server.args.delay > 0:
            time.sleep(self.server.args.delay)
        route = self.server.routes.answer_for(self.path)
        if route is not None:
            self.send_route(route, with_body)
        elif self.server.args.root:
            self.send_file(with_body)
        else:
            self.send_plain(404, b"not found\n", with_body)

    def send_route(self, route, with_body):
        stall = float(route.get("stall_seconds", 0) or 0)
        if stall > 0:
            time.sleep(stall)
        if route.get("close_without_answer"):
            self.close_connection = True
            return
        status = int(route.get("status", 200))
        if "body_base64" in route:
            body = base64.b64decode(route["body_base64"])
        else:
            body = str(route.get("body", "")).encode("utf-8")
        headers = route.get("headers", {}) or {}
        names = {name.lower() for name in headers}
        endless = bool(route.get("endless"))
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, str(value))
        if status not in NO_BODY_STATUSES and "content-length" not in names \
                and "transfer-encoding" not in names and not endless:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        if with_body and status not in NO_BODY_STATUSES:
            self.send_body(body, float(route.get("drip_bytes_per_second", 0) or 0), endless)
        self.wfile.flush()
        if endless:
            self.close_connection = True

    def send_body(self, body, drip_rate, endless):
        # The client ending the transfer ends an endless body: the write fails and handle_error stays quiet.
        first = True
        while True:
            if drip_rate > 0:
                for i in range(len(body)):
                    if not first:
                        time.sleep(1 / drip_rate)
                    first = False
                    self.wfile.write(body[i:i + 1])
            else:
                self.wfile.write(body)
            if not endless or not body:
                return

    def send_plain(self, status, body, with_body, content_type="text/plain; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def send_file(self, with_body):
        root = os.path.realpath(self.server.args.root)
        relative = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
        path = os.path.realpath(os.path.join(root, relative))
        if os.path.commonpath([root, path]) != root or not os.path.isfile(path):
            self.send_plain(404, b"not found\n", with_body)
            return
        extension = os.path.splitext(path)[1].lower()
        content_type = CONTENT_TYPES.get(extension) or mimetypes.guess_type(path)[0] \
            or "application/octet-stream"
        with open(path, "rb") as f:
            body = f.read()

        # One byte range, as media players ask for.
        status, start, end = 200, 0, len(body)
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and "," not in wanted:
            first, _, last = wanted[len("bytes="):].partition("-")
            try:
                if first:
                    start = int(first)
                    end = min(len(body), int(last) + 1) if last else len(body)
                elif last:
                    start = max(0, len(body) - int(last))
                if start >= len(body) or start >= end:
                    self.send_response(416)
                    self.send_header("Content-Range", f"bytes */{len(body)}")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                status = 206
            except ValueError:
                status, start, end = 200, 0, len(body)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", f"bytes {start}-{end - 1}/{len(body)}")
        self.send_header("Content-Length", str(end - start))
        self.end_headers()
        if with_body:
            self.wfile.write(body[start:end])


def make_context(args):
    if not args.tls:
        return None
    if not args.cert or not args.key:
        raise SystemExit("--tls needs --cert and --key")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = TLS_VERSIONS[args.tls_min]
    context.load_cert_chain(args.cert, args.key)

    def remember_server_name(tls_socket, name, _context):
        tls_socket.requested_server_name = name

    context.sni_callback = remember_server_name
    return context


def watch_stdin():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--tls", dest="tls", action="store_true", default=True)
    mode.add_argument("--plain", dest="tls", action="store_false")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--tls-min", choices=sorted(TLS_VERSIONS), default="1.2")
    parser.add_argument("--root")
    parser.add_argument("--routes")
    parser.add_argument("--log")
    parser.add_argument("--delay", type=float, default=0.0,
                        help="seconds every request waits before its answer, as a distant server's do")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    server = Server(args, make_context(args))
    threading.Thread(target=watch_stdin, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
