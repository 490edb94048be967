#!/usr/bin/env python3
"""A PostgreSQL line that breaks at COMMIT, for the tests of a commit whose answer is lost.

    commitproxy.py TARGET_SOCKET LISTEN_SOCKET MODE [SECONDS]

Listens on the Unix socket LISTEN_SOCKET (its folder the caller's own; "ready" is printed as the
first line of stdout once it listens) and passes every connection through to the server's socket
TARGET_SOCKET, until MODE breaks it. No TCP port is opened: the cluster stays closed to other
local users while the proxy runs.

  answer        the server's answer to a COMMIT is not passed on: both sides are closed, so the
                server has committed and the client never hears it; later connections pass;
  answer-once   the same, and no connection is accepted afterwards (the client cannot ask);
  request       a client's COMMIT is not passed on: both sides are closed, so the server never
                sees it and rolls the transaction back.

Only simple-protocol COMMITs (the text "COMMIT") are seen, which is what the client sends. The
proxy stops by itself after SECONDS (default 60), or when stdin closes.
"""

import os
import selectors
import socket
import sys
import threading
import time

# CommandComplete "COMMIT" from the server; Query "COMMIT" from the client.
SERVER_COMMIT = b"C\x00\x00\x00\x0bCOMMIT\x00"
CLIENT_COMMIT = b"Q\x00\x00\x00\x0bCOMMIT\x00"


def main():
    target = sys.argv[1]
    listen_path = sys.argv[2]
    mode = sys.argv[3]
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 60.0
    if mode not in ("answer", "answer-once", "request"):
        sys.exit("unknown mode: " + mode)

    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(listen_path)
    listener.listen(8)
    print("ready", flush=True)

    stop = threading.Event()

    def watch_stdin():
        # The test holds our stdin: its end (or the test's) ends us.
        try:
            while os.read(0, 1024):
                pass
        except OSError:
            pass
        stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()

    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ, None)
    peers = {}  # socket -> (other socket, marker to look for in what it sends, tail kept)
    tails = {}
    broken = False
    deadline = time.monotonic() + seconds

    def close_pair(s):
        other = peers.pop(s, None)
        for x in (s, other):
            if x is None:
                continue
            peers.pop(x, None)
            tails.pop(x, None)
            try:
                sel.unregister(x)
            except (KeyError, ValueError):
                pass
            try:
                x.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            x.close()

    while not stop.is_set() and time.monotonic() < deadline:
        for key, _ in sel.select(timeout=0.2):
            s = key.fileobj
            if s is listener:
                client, _ = listener.accept()
                if broken and mode == "answer-once":
                    client.close()
                    continue
                server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                server.connect(target)
                peers[client] = server
                peers[server] = client
                tails[client] = b""
                tails[server] = b""
                sel.register(client, selectors.EVENT_READ, CLIENT_COMMIT if mode == "request" else None)
                sel.register(server, selectors.EVENT_READ, SERVER_COMMIT if mode != "request" else None)
                continue
            if s not in peers:
                continue
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:
                close_pair(s)
                continue
            marker = key.data
            if marker is not None:
                seen = tails[s] + data
                if marker in seen:
                    broken = True
                    close_pair(s)
                    if mode == "answer-once":
                        sel.unregister(listener)
                        listener.close()
                    continue
                tails[s] = seen[-len(marker):]
            try:
                peers[s].sendall(data)
            except OSError:
                close_pair(s)

    for s in list(peers):
        if s in peers:
            close_pair(s)


if __name__ == "__main__":
    main()
