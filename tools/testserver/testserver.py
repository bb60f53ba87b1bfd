#!/usr/bin/env python3
"""Loopback HTTP server for the tests and the demo (standard library only).

One server runs per test run. Its control port takes requests from the
tests; every test opens a *session* of its own, which is a fresh listening
port on 127.0.0.1 with its own routes and its own request log, so tests that
run side by side never see each other's pages or requests, even for the same
URL. A session port answers both as a forward proxy (absolute-URI requests,
which WinInet sends when given a proxy) and as an origin server.

Commands:
  start   --state-dir D   start the server in the background; its control
                          port goes to D/port (the ctest fixture's setup)
  stop    --state-dir D   stop it (the fixture's cleanup)
  serve   --state-dir D   run in the foreground
  session --state-dir D   open a session; prints its port
  route   --state-dir D --session PORT --url URL (--file F | --body TEXT)
          [--status N] [--header 'Name: value']...
  close   --state-dir D --session PORT

Control protocol (HTTP/1.0 on the control port):
  POST /session                 -> body "PORT"
  POST /session/PORT/route      headers below, body = the reply body bytes
  GET  /session/PORT/log?prefix=URL
                                -> the requests whose normalised URL starts
                                   with the (normalised) prefix, each as
                                   "<byte count>\\n" and the request exactly as
                                   received (head and body)
  DELETE /session/PORT
  POST /shutdown
Route headers: X-Url (required), X-Status, X-Reason, X-Header (repeatable,
"Name: value"), X-Length ("none" omits Content-Length, any other text is
sent as the Content-Length value; default: the body's length), X-Close-After
(body bytes sent before the connection is closed), X-Abort ("1": close with a
reset), X-Drip ("BYTES,MS": the body in pieces of BYTES every MS
milliseconds), X-Stall (milliseconds to wait before answering at all; the
connection is then closed without an answer), X-Hold (milliseconds to keep
the connection open, silent, after what was sent: headers then silence with
X-Close-After 0, a short body then silence with a larger one).

  POST /session/PORT/deaf?ms=N  -> body "PORT2": a port on which a connect
                                   never completes (a listen queue kept
                                   full, never accepted), closed after N ms

A route URL "http://host[:port]/path?query" matches that URL however the
request names it (absolute URI with or without the default port, or origin
form with a Host header); a route that starts with "/" matches that path and
query on every host. Every request line and its headers also go to
D/requests.log.
"""

import argparse
import os
import signal
import socket
import socketserver
import subprocess
import sys
import threading
import time
import urllib.parse

DEFAULT_PORTS = {"http": 80, "https": 443}
IDLE_EXIT_SECONDS = 1800  # a server whose run was interrupted goes away by itself
MAX_STALL_SECONDS = 30

activity = time.monotonic()


def normalise(url, host_header=""):
    """scheme://host[:port]/path?query, lower-case host, default port left out."""
    if url.startswith("/"):
        if not host_header:
            return url
        url = "http://" + host_header + url
    parts = urllib.parse.urlsplit(url)
    scheme = (parts.scheme or "http").lower()
    host = (parts.hostname or "").lower()
    try:
        port = parts.port
    except ValueError:
        port = None
    netloc = host if port in (None, DEFAULT_PORTS.get(scheme)) else "%s:%d" % (host, port)
    path = parts.path or "/"
    return "%s://%s%s%s" % (scheme, netloc, path, "?" + parts.query if parts.query else "")


def path_of(key):
    if key.startswith("/"):
        return key
    parts = urllib.parse.urlsplit(key)
    return (parts.path or "/") + ("?" + parts.query if parts.query else "")


def read_request(sock):
    """(head bytes, body bytes) of one request, or None when the peer went."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
        if len(data) > 1 << 20:
            return None
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            try:
                length = int(value.strip())
            except ValueError:
                length = 0
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n", rest


def parse_head(head):
    """(method, target, Headers) of a request head."""
    lines = head.decode("latin-1").split("\r\n")
    method, target = (lines[0].split(" ") + ["", ""])[:2]
    pairs = [(n.strip().lower(), v.strip()) for n, _, v in (l.partition(":") for l in lines[1:] if ":" in l)]
    return method, target, Headers(pairs)


def loopback_server(on_request):
    """A threaded server on a free port of 127.0.0.1 that hands each request
    to on_request(sock, head, body)."""

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            global activity
            activity = time.monotonic()
            got = read_request(self.request)
            if got is not None:
                on_request(self.request, *got)

    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    return server


class Route:
    def __init__(self, headers, body):
        self.body = body
        self.status = int(headers.get("x-status", "200"))
        self.reason = headers.get("x-reason", "OK" if self.status == 200 else "Status")
        self.extra = [v for k, v in headers.items_all if k == "x-header"]
        self.length = headers.get("x-length", "")
        self.close_after = int(headers.get("x-close-after", "-1"))
        self.abort = headers.get("x-abort", "") == "1"
        drip = headers.get("x-drip", "")
        self.drip = tuple(int(x) for x in drip.split(",")) if drip else None
        self.stall_ms = int(headers.get("x-stall", "0"))
        self.hold_ms = int(headers.get("x-hold", "0"))



class Session:
    def __init__(self, state_dir):
        self.routes = {}
        self.log = []
        self.lock = threading.Lock()
        self.state_dir = state_dir
        self.server = loopback_server(self.serve)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def serve(self, sock, head, body):
        method, target, headers = parse_head(head)
        # A tunnel request (what WinInet sends for https through a proxy) is
        # logged under its https URL and refused: the server speaks no TLS.
        connect = method == "CONNECT"
        key = normalise("https://" + target + "/") if connect else normalise(target, headers.get("host", ""))
        with self.lock:
            self.log.append((key, head + body))
            route = self.routes.get(key) or self.routes.get(path_of(key))
        with open(os.path.join(self.state_dir, "requests.log"), "ab") as f:
            f.write(b"[session %d]\n" % self.port + head)
        if connect:
            route = Route(Headers([("x-status", "502"), ("x-reason", "No Tunnels")]), b"")
        elif route is None:
            route = Route(Headers([("x-status", "404"), ("x-reason", "Not Found")]), b"no route for " + key.encode())
        answer(sock, route, method == "HEAD")


def answer(sock, route, head_only):
    if route.stall_ms:
        time.sleep(min(route.stall_ms / 1000.0, MAX_STALL_SECONDS))
        return
    lines = ["HTTP/1.1 %d %s" % (route.status, route.reason)]
    if route.length != "none":
        lines.append("Content-Length: %s" % (route.length or len(route.body)))
    lines += route.extra
    lines += ["Connection: close", "Proxy-Connection: close"]
    sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
    if head_only:
        return
    body = route.body if route.close_after < 0 else route.body[: route.close_after]
    if route.drip:
        step, pause = route.drip
        for i in range(0, len(body), max(step, 1)):
            sock.sendall(body[i : i + step])
            time.sleep(pause / 1000.0)
    else:
        sock.sendall(body)
    if route.hold_ms:
        time.sleep(min(route.hold_ms / 1000.0, MAX_STALL_SECONDS))
    if route.abort:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")


def deaf_port(hold_ms):
    """A listening port whose queue is full and never accepted: a connect to
    it neither completes nor is refused. Closed after hold_ms, which ends
    such connects with a refusal."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port = listener.getsockname()[1]
    fillers = []
    for _ in range(2):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        fillers.append(s)
    time.sleep(0.2)  # the first filler's handshake fills the queue

    def close_later():
        time.sleep(min(hold_ms / 1000.0, MAX_STALL_SECONDS))
        for s in fillers + [listener]:
            s.close()

    threading.Thread(target=close_later, daemon=True).start()
    return port


class Headers(dict):
    """Lower-case header names; items_all keeps repeated ones."""

    def __init__(self, pairs):
        super().__init__()
        self.items_all = pairs
        for k, v in pairs:
            self.setdefault(k, v)


class Control:
    def __init__(self, state_dir):
        self.state_dir = state_dir
        self.sessions = {}
        self.lock = threading.Lock()
        self.server = loopback_server(self.serve)
        self.port = self.server.server_address[1]

    def serve(self, sock, head, body):
        method, target, headers = parse_head(head)
        url = urllib.parse.urlsplit(target)
        path = url.path.strip("/").split("/")
        status, reply = 200, b""
        try:
            if method == "POST" and path == ["session"]:
                s = Session(self.state_dir)
                with self.lock:
                    self.sessions[s.port] = s
                reply = str(s.port).encode()
            elif method == "POST" and path == ["shutdown"]:
                threading.Thread(target=self.server.shutdown, daemon=True).start()
            elif len(path) >= 2 and path[0] == "session":
                with self.lock:
                    s = self.sessions.get(int(path[1]))
                if s is None:
                    status, reply = 404, b"no such session"
                elif method == "DELETE":
                    with self.lock:
                        del self.sessions[s.port]
                    threading.Thread(target=s.close, daemon=True).start()
                elif method == "POST" and path[2:] == ["deaf"]:
                    query = urllib.parse.parse_qs(url.query)
                    reply = str(deaf_port(int(query.get("ms", ["10000"])[0]))).encode()
                elif method == "POST" and path[2:] == ["route"]:
                    key = normalise(headers["x-url"])
                    with s.lock:
                        s.routes[key] = Route(headers, body)
                elif method == "GET" and path[2:] == ["log"]:
                    query = urllib.parse.parse_qs(url.query)
                    prefix = query.get("prefix", [""])[0]
                    prefix = normalise(prefix) if prefix else ""
                    with s.lock:
                        seen = [raw for key, raw in s.log if key.startswith(prefix)]
                    reply = b"".join(b"%d\n" % len(raw) + raw for raw in seen)
                else:
                    status, reply = 400, b"bad control request"
            else:
                status, reply = 400, b"bad control request"
        except (KeyError, ValueError) as e:
            status, reply = 400, str(e).encode()
        sock.sendall(b"HTTP/1.0 %d X\r\nContent-Length: %d\r\n\r\n" % (status, len(reply)) + reply)


def serve(state_dir):
    os.makedirs(state_dir, exist_ok=True)
    control = Control(state_dir)

    def idle_watch():
        while True:
            time.sleep(10)
            if time.monotonic() - activity > IDLE_EXIT_SECONDS:
                control.server.shutdown()
                return

    threading.Thread(target=idle_watch, daemon=True).start()
    with open(os.path.join(state_dir, "pid"), "w") as f:
        f.write(str(os.getpid()))
    tmp = os.path.join(state_dir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(control.port))
    os.replace(tmp, os.path.join(state_dir, "port"))
    try:
        control.server.serve_forever(0.05)
    finally:
        for name in ("port", "pid"):
            try:
                os.remove(os.path.join(state_dir, name))
            except FileNotFoundError:
                pass


def control_port(state_dir):
    with open(os.path.join(state_dir, "port")) as f:
        return int(f.read().strip())


def call(state_dir, method, path, headers=(), body=b""):
    with socket.create_connection(("127.0.0.1", control_port(state_dir)), timeout=10) as s:
        head = "%s %s HTTP/1.0\r\nContent-Length: %d\r\n" % (method, path, len(body))
        head += "".join("%s: %s\r\n" % h for h in headers)
        s.sendall(head.encode("latin-1") + b"\r\n" + body)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    # A server that is going down may close the connection without an
    # answer: that is a refused call, not a malformed one.
    fields = data.split(b" ", 2)
    if len(fields) < 2:
        raise ConnectionError("testserver: %s %s: no answer" % (method, path))
    status = int(fields[1])
    reply = data.partition(b"\r\n\r\n")[2]
    if status != 200:
        sys.exit("testserver: %s %s: %s" % (method, path, reply.decode(errors="replace")))
    return reply


def start(state_dir):
    os.makedirs(state_dir, exist_ok=True)
    port_file = os.path.join(state_dir, "port")
    if os.path.exists(port_file):
        try:
            call(state_dir, "GET", "/alive")
        except (OSError, SystemExit):
            pass
        stop(state_dir)
    err = open(os.path.join(state_dir, "server.err"), "ab")
    # Detached and with no inherited pipes: ctest waits for the fixture's
    # output to close, so the server must not hold it.
    subprocess.Popen(
        [sys.executable, os.path.abspath(__file__), "serve", "--state-dir", state_dir],
        stdin=subprocess.DEVNULL,
        stdout=err,
        stderr=err,
        start_new_session=True,
        close_fds=True,
    )
    for _ in range(200):
        if os.path.exists(port_file):
            print("test server on 127.0.0.1:%d" % control_port(state_dir))
            return
        time.sleep(0.05)
    sys.exit("testserver: did not start")


def stop(state_dir):
    pid_file = os.path.join(state_dir, "pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
    except (FileNotFoundError, ValueError):
        return
    try:
        call(state_dir, "POST", "/shutdown")
    except (OSError, SystemExit, ValueError):
        pass
    for _ in range(100):
        if not os.path.exists(pid_file):
            return
        time.sleep(0.05)
    # Only a process that is still this server: a stale pid file may name
    # some other process by now.
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            ours = os.path.basename(__file__).encode() in f.read()
        if ours:
            os.kill(pid, signal.SIGTERM)
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        pass
    for name in ("port", "pid"):
        try:
            os.remove(os.path.join(state_dir, name))
        except FileNotFoundError:
            pass


def main():
    p = argparse.ArgumentParser(description="loopback HTTP test server")
    p.add_argument("command", choices=["start", "stop", "serve", "session", "route", "close"])
    p.add_argument("--state-dir", required=True)
    p.add_argument("--session", type=int)
    p.add_argument("--url")
    p.add_argument("--file")
    p.add_argument("--body")
    p.add_argument("--status", type=int)
    p.add_argument("--header", action="append", default=[])
    a = p.parse_args()
    if a.command == "start":
        start(a.state_dir)
    elif a.command == "stop":
        stop(a.state_dir)
    elif a.command == "serve":
        serve(a.state_dir)
    elif a.command == "session":
        print(call(a.state_dir, "POST", "/session").decode())
    elif a.command == "close":
        call(a.state_dir, "DELETE", "/session/%d" % a.session)
    elif a.command == "route":
        if a.file:
            with open(a.file, "rb") as f:
                body = f.read()
        else:
            body = (a.body or "").encode("utf-8")
        headers = [("X-Url", a.url)] + [("X-Header", h) for h in a.header]
        if a.status:
            headers.append(("X-Status", str(a.status)))
        call(a.state_dir, "POST", "/session/%d/route" % a.session, headers, body)


if __name__ == "__main__":
    main()
