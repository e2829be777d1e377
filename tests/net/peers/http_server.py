# An HTTP server for the network tests (Python's http.server): it prints "PORT <n>" once it
# listens on 127.0.0.1, and answers, one thread a request:
#   /hello              200 "hello world" with the header X-Test: yes
#   /slow?ms=N          the same after N milliseconds
#   /big?n=N            N bytes of 'b' with their Content-Length; with &hold=1 the second half
#                       waits until /release is asked for (at most 20 s)
#   /release            lets a held /big go on
#   /held?key=K         200 "held K" once /release?key=K is asked for (at most 20 s)
#   /release?key=K      lets the /held of key K answer
#   /unsized            "no length" without a Content-Length (the connection's end ends it)
#   /redirect?to=URL    302 to URL
#   /missing            404 with an empty body
#   /huge-length        a Content-Length of 4 GiB, then a few bytes, then silence
#   /endless-headers    header lines without end
#   /image.png          a 64 x 32 PNG, its left half red and its right half blue
#   /echo               any method: "<method> <Content-Type> <X-Echo>\n" and the body it was sent
#   /inspect            any method: the request's header lines as they came, a blank line, the body
#   /kp/...             any method: a JSON object of the request's "method", "path" (with its query),
#                       "type" (its Content-Type) and "body"; below /id7/kp/ the object also holds
#                       "id": 7
# With --tls CERT KEY it speaks https. With --root FOLDER, any other path is a file of FOLDER.
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import struct
import urllib.parse
import zlib


def png(width, height):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    row = b"\xff\x00\x00\xff" * (width // 2) + b"\x00\x00\xff\xff" * (width - width // 2)
    pixels = b"".join(b"\0" + row for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(pixels)) + chunk(b"IEND", b""))


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    released = threading.Event()
    holds = {}
    holds_lock = threading.Lock()

    @classmethod
    def hold(cls, key):
        with cls.holds_lock:
            return cls.holds.setdefault(key, threading.Event())

    def log_message(self, *arguments):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def route(self):
        address = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(address.query)
        path = address.path
        if path == "/hello":
            self.send_body(200, b"hello world", [("X-Test", "yes")])
        elif path == "/slow":
            time.sleep(int(query["ms"][0]) / 1000)
            self.send_body(200, b"slow " + query.get("tag", [""])[0].encode())
        elif path == "/big":
            count = int(query["n"][0])
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.end_headers()
            chunk = b"b" * 65536
            held = count // 2 if query.get("hold") else -1
            while count > 0:
                if count <= held:
                    self.wfile.flush()
                    Handler.released.wait(20)
                    Handler.released.clear()
                    held = -1
                self.wfile.write(chunk[:count])
                count -= len(chunk)
        elif path == "/held":
            key = query["key"][0]
            Handler.hold(key).wait(20)
            self.send_body(200, b"held " + key.encode())
        elif path == "/release":
            if "key" in query:
                Handler.hold(query["key"][0]).set()
            else:
                Handler.released.set()
            self.send_body(200, b"released")
        elif path == "/unsized":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"no length")
            self.close_connection = True
        elif path == "/redirect":
            self.send_body(302, b"", [("Location", query["to"][0])])
        elif path == "/missing":
            self.send_body(404, b"")
        elif path == "/huge-length":
            self.send_response(200)
            self.send_header("Content-Length", str(4 << 30))
            self.end_headers()
            self.wfile.write(b"start")
            self.wfile.flush()
            time.sleep(30)
        elif path == "/endless-headers":
            self.send_response(200)
            for i in range(1000000):
                self.send_header("X-Filler-%d" % i, "f" * 64)
                if i % 100 == 0:
                    self.wfile.write(b"".join(self._headers_buffer))
                    self._headers_buffer = []
            self.end_headers()
        elif path == "/image.png":
            self.send_body(200, png(64, 32), [("Content-Type", "image/png")])
        elif path == "/echo":
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            head = "%s %s %s\n" % (self.command, self.headers.get("Content-Type"), self.headers.get("X-Echo"))
            self.send_body(200, head.encode() + body)
        elif path == "/inspect":
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            head = "".join("%s: %s\n" % (name, value) for name, value in self.headers.items())
            self.send_body(200, head.encode() + b"\n" + body)
        elif path.startswith("/kp/") or path.startswith("/id7/kp/"):
            length = int(self.headers.get("Content-Length", "0"))
            reply = {"method": self.command, "path": self.path, "type": self.headers.get("Content-Type"),
                     "body": self.rfile.read(length).decode()}
            if path.startswith("/id7/"):
                reply["id"] = 7
            self.send_body(200, json.dumps(reply).encode(), [("Content-Type", "application/json")])
        elif self.root:
            super().do_GET()
        else:
            self.send_body(404, b"")

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = route

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    tls = None

    def get_request(self):
        # The TLS handshake happens in the request's own thread, so that a client that stops
        # half-way holds up no other.
        connection, address = super().get_request()
        if self.tls:
            connection = self.tls.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address


def main():
    arguments = sys.argv[1:]
    root = None
    if "--root" in arguments:
        at = arguments.index("--root")
        root = arguments[at + 1]
        del arguments[at:at + 2]
    Handler.root = root

    def handler(*parts, **named):
        return Handler(*parts, directory=root or os.getcwd(), **named)

    server = Server(("127.0.0.1", 0), handler)
    if len(arguments) >= 3 and arguments[0] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(arguments[1], arguments[2])
        server.tls = context
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


main()
