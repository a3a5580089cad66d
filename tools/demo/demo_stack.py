#!/usr/bin/env python3
"""Everything the demo needs on one machine, on loopback only, and the program started over it.

Six tinyproxies with Basic auth listen on 127.0.1.1-6 (one port) and send from 127.0.2.1-6; an origin page on
127.0.0.1 names the proxy each request came through; a remote-configuration server hands out the built-in VPN pool
"vpn1" over those proxies (session N -> proxy N, user demo-N); the fake premium service hands out three of them as
premium rows (user premium-N, a password of their own) for the account key "demo-account". A services file in a
throw-away configuration folder points the program at all of it. Everything started here stops when the program exits
(or when this script is stopped).
"""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo_servers  # noqa: E402

PROXIES = 6
PROXY_PASSWORD = "demo-proxy-pass"
PREMIUM_PASSWORD = "demo-premium-pass"
ACCOUNT_KEY = "demo-account"
PAYLOAD_KEY = "DemoPayloadKey16"
PAYLOAD_IV = "DemoPayloadIV-16"


def listen_address(n):
    return "127.0.1.%d" % n


def source_address(n):
    return "127.0.2.%d" % n


def free_port():
    """A port free on every proxy's listening address."""
    for _ in range(50):
        with socket.socket() as probe:
            probe.bind((listen_address(1), 0))
            port = probe.getsockname()[1]
        ok = True
        for n in range(2, PROXIES + 1):
            with socket.socket() as other:
                try:
                    other.bind((listen_address(n), port))
                except OSError:
                    ok = False
                    break
        if ok:
            return port
    raise RuntimeError("no free port for the proxies")


def wait_for(address, port, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection((address, port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class DemoStack:
    # The secrets can be chosen so that a test can look for them in everything the program wrote.
    # `pool_size` limits the built-in pool to its first proxies; `update_feed_url` is the services file's feed.
    def __init__(self, build_dir, folder=None, with_pool=True, account_key=ACCOUNT_KEY, pool_password=PROXY_PASSWORD,
                 premium_password=PREMIUM_PASSWORD, pool_size=PROXIES, update_feed_url=""):
        self.build_dir = os.path.abspath(build_dir)
        self.account_key = account_key
        self.pool_password = pool_password
        self.premium_password = premium_password
        self.folder = folder or tempfile.mkdtemp(prefix="tamberlyne-demo-")
        self.owns_folder = folder is None
        self.with_pool = with_pool
        self.pool_size = pool_size
        self.update_feed_url = update_feed_url
        self.processes = []
        self.servers = []

    # The environment the program runs in: fresh XDG folders inside the stack's folder.
    def environment(self):
        env = dict(os.environ)
        for name in ("CONFIG", "STATE", "CACHE", "DATA"):
            env["XDG_%s_HOME" % name] = os.path.join(self.folder, name.lower())
        return env

    def start(self):
        self.proxy_port = free_port()
        users = "".join("BasicAuth demo-%d %s\nBasicAuth premium-%d %s\n"
                        % (n, self.pool_password, n, self.premium_password) for n in range(1, PROXIES + 1))
        for n in range(1, PROXIES + 1):
            directory = os.path.join(self.folder, "proxy-%d" % n)
            os.makedirs(directory, exist_ok=True)
            config = os.path.join(directory, "tinyproxy.conf")
            with open(config, "w") as out:
                out.write("Port %d\nListen %s\nBind %s\nTimeout 30\nMaxClients 64\nAllow 127.0.0.0/8\n"
                          "LogLevel Info\nLogFile \"%s\"\nDisableViaHeader Yes\n%s"
                          % (self.proxy_port, listen_address(n), source_address(n),
                             os.path.join(directory, "tinyproxy.log"), users))
            self.processes.append(subprocess.Popen(["tinyproxy", "-d", "-c", config],
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for n in range(1, PROXIES + 1):
            if not wait_for(listen_address(n), self.proxy_port):
                raise RuntimeError("tinyproxy on %s did not start" % listen_address(n))

        pool = {"schemaVersion": 1, "pools": {}}
        if self.with_pool:
            pool["pools"]["vpn1"] = {
                "hostTemplate": "127.0.1.{sessionId}", "hostCount": 1,
                "port": self.proxy_port, "usernameTemplate": "demo-{sessionId}", "password": self.pool_password,
                "sessionIdMin": 1, "sessionIdMax": self.pool_size}
        names = {source_address(n): "proxy %d (%s)" % (n, source_address(n)) for n in range(1, PROXIES + 1)}
        self.servers = list(demo_servers.start(pool, names.items()))
        origin, config = self.servers
        self.origin_url = "http://127.0.0.1:%d/" % origin.server_port
        self.remote_config_url = "http://127.0.0.1:%d/remote-config" % config.server_port

        rows = [{"IP_ID": n, "IP": listen_address(n), "port": self.proxy_port, "username": "premium-%d" % n,
                 "password": self.premium_password, "CreatedOn": "2024-01-01T00:00:00"} for n in (4, 5, 6)]
        rows_file = os.path.join(self.folder, "premium-rows.json")
        with open(rows_file, "w") as out:
            json.dump(rows, out)
        premium = subprocess.Popen(
            [os.path.join(self.build_dir, "tools/fake-premium-service/fake-premium-service"),
             "--account-key", self.account_key, "--payload-key", PAYLOAD_KEY, "--payload-iv", PAYLOAD_IV,
             "--rows", rows_file], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(premium)
        line = premium.stdout.readline().strip()
        if "listening on " not in line:
            raise RuntimeError("the fake premium service did not start")
        self.premium_url = line.split("listening on ", 1)[1]

        config_dir = os.path.join(self.environment()["XDG_CONFIG_HOME"], "tamberlyne")
        os.makedirs(config_dir, exist_ok=True)
        with open(os.path.join(config_dir, "services.json"), "w") as out:
            json.dump({"remoteConfigURL": self.remote_config_url, "updateFeedURL": self.update_feed_url,
                       "premiumServiceBaseURL": self.premium_url, "premiumPayloadKey": PAYLOAD_KEY,
                       "premiumPayloadIV": PAYLOAD_IV, "telemetryUploadURL": "",
                       "allowLoopbackHttp": True}, out, indent=2)
        return self

    def source_of(self, n):
        return source_address(n)

    def seen(self):
        with demo_servers.Origin.lock:
            return list(demo_servers.Origin.seen)

    def stop(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()
        self.servers = []
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []
        if self.owns_folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--no-pool", action="store_true", help="remote configuration without the VPN pool")
    args = parser.parse_args()

    stack = DemoStack(args.build, with_pool=not args.no_pool)
    try:
        stack.start()
        print("Origin page (shows the proxy a request came through): %s" % stack.origin_url)
        print("Premium account key for Settings: %s" % stack.account_key)
        program = subprocess.Popen([os.path.join(stack.build_dir, "src/app/tamberlyne")], env=stack.environment())
        signal.signal(signal.SIGTERM, lambda *_: program.terminate())
        return program.wait()
    except KeyboardInterrupt:
        return 130
    finally:
        stack.stop()


if __name__ == "__main__":
    sys.exit(main())
