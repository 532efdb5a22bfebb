#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the fetch tests. Prints its port, then
serves until its standard input closes or it is killed."""
import http.server
import sys
import threading
import time

GB_PAGE = "欢迎|公告".encode("gbk")
UTF8_PAGE = "\ufeff欢迎使用|公告".encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path == "/gb2312":
            self.send(200, GB_PAGE)
        elif path == "/utf8":
            self.send(200, UTF8_PAGE)
        elif path == "/invalid":
            self.send(200, b"ok\xff\xfe" + "好".encode("gbk"))
        elif path == "/missing":
            self.send(404, "找不到网页".encode("gbk"))
        elif path == "/redirect":
            self.send(302, b"", [("Location", "/gb2312")])
        elif path == "/loop":
            self.send(302, b"", [("Location", "/loop")])
        elif path == "/to-file":
            self.send(302, b"", [("Location", "file:///etc/passwd")])
        elif path == "/big":
            self.send(200, b"x" * (3 * 1024 * 1024))
        elif path == "/hang":
            time.sleep(30)
        elif path == "/empty":
            self.send(200, b"")
        else:
            self.send(200, self.server.page)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.page = (sys.argv[1] if len(sys.argv) > 1 else "").encode("gbk")
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test closes the pipe or ends


if __name__ == "__main__":
    main()
