#!/usr/bin/env python3
"""A stand-in structure database for the search tests, on a loopback address.

  fake_databases.py HOST SCENARIO LOG

Listens on HOST (127.x.y.z) at a free port and prints the port on its first
line. SCENARIO is a JSON file, read again on every request, mapping a request
path (without its query) to a list of answers given in turn (the last one
repeats). An answer is an object with
  status (default 200), headers (object), body (text) or body_file (path),
  delay_ms (stall before answering), truncate (announce more bytes than sent).
A path without an entry answers 404 with an HTML page. Every request is
appended to LOG as one JSON line: time, path, query and headers.
Stops by itself after 600 s, or when its standard input closes.
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

host, scenario_path, log_path = sys.argv[1], sys.argv[2], sys.argv[3]
counters = {}
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        arrived = time.time()
        parts = urlsplit(self.path)
        with lock:
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"time": arrived, "path": parts.path, "query": parts.query,
                                      "headers": {k: v for k, v in self.headers.items()}}) + "\n")
            try:
                with open(scenario_path, encoding="utf-8") as f:
                    scenario = json.load(f)
            except (OSError, ValueError):
                scenario = {}
            answers = scenario.get(parts.path)
            if answers:
                n = counters.get(parts.path, 0)
                counters[parts.path] = n + 1
                answer = answers[min(n, len(answers) - 1)]
            else:
                answer = {"status": 404, "headers": {"Content-Type": "text/html"},
                          "body": "<html><body>Not found</body></html>"}
        delay = min(float(answer.get("delay_ms", 0)), 10000.0) / 1000.0
        if delay:
            time.sleep(delay)
        if "body_file" in answer:
            with open(answer["body_file"], "rb") as f:
                body = f.read()
        else:
            body = answer.get("body", "").encode("utf-8")
        try:
            self.send_response(answer.get("status", 200))
            for name, value in answer.get("headers", {}).items():
                self.send_header(name, str(value))
            length = len(body) + (1000 if answer.get("truncate") else 0)
            self.send_header("Content-Length", str(length))
            if answer.get("truncate"):
                self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            if answer.get("truncate"):
                self.close_connection = True
        except (BrokenPipeError, ConnectionResetError):
            pass


server = ThreadingHTTPServer((host, 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()


stdin_closed = threading.Event()


def watch_stdin():
    sys.stdin.read()
    stdin_closed.set()


threading.Thread(target=watch_stdin, daemon=True).start()
stdin_closed.wait(600)
server.shutdown()
server.server_close()
