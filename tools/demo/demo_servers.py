#!/usr/bin/env python3
"""Loopback servers for the demo and the end-to-end test of the real program.

Serves, on 127.0.0.1 only:
  /remote-config   the remote configuration: a built-in VPN pool over the given proxies (or no pool at all)
  /                an origin page that says which proxy a request came through (by the proxy's source address)
  /seen            the source addresses the origin has seen, one per line, in order

Prints one JSON line with the two base addresses once both listen, then serves until stopped.
"""
import argparse
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def pool_document(args):
    if args.no_pool:
        return {"schemaVersion": 1, "pools": {}}
    return {
        "schemaVersion": 1,
        "pools": {
            "vpn1": {
                "hostTemplate": args.host_template,
                "hostCount": 1,
                "port": args.proxy_port,
                "usernameTemplate": args.username_template,
                "password": args.password,
                "sessionIdMin": 1,
                "sessionIdMax": args.sessions,
            }
        },
    }


class Origin(BaseHTTPRequestHandler):
    seen = []
    lock = threading.Lock()

    def log_message(self, *_):
        pass

    def do_GET(self):
        if self.path == "/seen":
            with Origin.lock:
                body = "".join(address + "\n" for address in Origin.seen).encode()
            return self.reply(200, "text/plain; charset=utf-8", body)
        if self.path == "/favicon.ico":
            return self.reply(404, "text/plain", b"")
        address = self.client_address[0]
        with Origin.lock:
            Origin.seen.append(address)
        names = self.server.proxy_names
        through = names.get(address, "no proxy (direct)")
        body = ("<!doctype html><html><head><meta charset='utf-8'><title>%s</title></head>"
                "<body style='font: 20px sans-serif; margin: 40px'><h1>Seen from %s</h1><p>Through %s.</p>"
                "</body></html>" % (address, address, through)).encode()
        self.reply(200, "text/html; charset=utf-8", body)

    def reply(self, status, content_type, body):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)


class RemoteConfig(BaseHTTPRequestHandler):
    def log_message(self, *_):
        pass

    def do_GET(self):
        body = json.dumps({"builtin_vpn_config": json.dumps(self.server.pool)}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def start(pool, proxy_names):
    """Starts both servers on loopback in threads; returns (origin, remote_config) servers."""
    origin = ThreadingHTTPServer(("127.0.0.1", 0), Origin)
    origin.proxy_names = dict(proxy_names)
    config = ThreadingHTTPServer(("127.0.0.1", 0), RemoteConfig)
    config.pool = pool
    for server in (origin, config):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    return origin, config


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--proxy-port", type=int, required=True)
    parser.add_argument("--host-template", default="127.0.1.{sessionId}")
    parser.add_argument("--username-template", default="demo-{sessionId}")
    parser.add_argument("--password", required=True)
    parser.add_argument("--sessions", type=int, default=6)
    parser.add_argument("--no-pool", action="store_true", help="hand out a remote configuration without a pool")
    parser.add_argument("--proxy-name", action="append", default=[],
                        help="SOURCE=NAME: how the origin names a proxy that sends from SOURCE")
    args = parser.parse_args()

    origin, config = start(pool_document(args), (item.split("=", 1) for item in args.proxy_name))
    print(json.dumps({"origin": "http://127.0.0.1:%d/" % origin.server_port,
                      "remoteConfig": "http://127.0.0.1:%d/remote-config" % config.server_port}), flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
