"""nginx serving one folder on a free loopback port, with every path it writes (config, pid,
logs, temporary files) under its own temporary prefix. It never needs root: started by root, it
drops to the "nobody" user before it reads anything, as a server in production would run."""

import os
import pwd
import socket
import subprocess
import tempfile
import time

NGINX = "/usr/sbin/nginx"

CONFIG = """\
daemon off;
master_process off;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log;
events {{ worker_connections 64; }}
http {{
    access_log {prefix}/access.log;
    client_body_temp_path {prefix}/body;
    proxy_temp_path {prefix}/proxy;
    fastcgi_temp_path {prefix}/fastcgi;
    uwsgi_temp_path {prefix}/uwsgi;
    scgi_temp_path {prefix}/scgi;
    types {{ image/png png; image/jpeg jpg; }}
    server {{
        listen 127.0.0.1:{port};
        root {root};
        # The catalogue's files have no extensions, so their types come from where they are.
        location /marimba/ {{ default_type application/json; }}
        location /marimba/tab/ {{ default_type audio/midi; }}
        location = /marimba/checkin {{ default_type text/plain; }}
    }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _open_to_all(path):
    """nobody must reach the served tree and its own prefix; both lie in the temporary folder,
    whose own folders between are opened for passing through, and nothing outside it."""
    temp = os.path.realpath(tempfile.gettempdir())
    path = os.path.realpath(path)
    if not path.startswith(temp + "/"):
        raise RuntimeError("started by root, nginx serves only folders under " + temp)
    up = os.path.dirname(path)
    while up.startswith(temp + "/"):
        os.chmod(up, os.stat(up).st_mode | 0o011)
        up = os.path.dirname(up)
    os.chmod(path, 0o755)
    for folder, dirs, files in os.walk(path):
        for d in dirs:
            os.chmod(os.path.join(folder, d), 0o755)
        for f in files:
            os.chmod(os.path.join(folder, f), 0o644)


class NginxServer:
    def __init__(self, root):
        self.root = os.path.abspath(root)
        self._temp = tempfile.TemporaryDirectory(prefix="tonvale-nginx-")
        self.prefix = self._temp.name
        self.process = None
        self.port = None

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.port

    def start(self):
        drop = None
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            _open_to_all(self.prefix)
            _open_to_all(self.root)
            # nginx writes its pid, logs and temporary files into its prefix.
            os.chown(self.prefix, nobody.pw_uid, nobody.pw_gid)

            def drop():
                os.setgroups([])
                os.setgid(nobody.pw_gid)
                os.setuid(nobody.pw_uid)
        # Another process may take the port between asking and listening: try a few.
        for _ in range(5):
            self.port = free_port()
            conf = os.path.join(self.prefix, "nginx.conf")
            with open(conf, "w") as f:
                f.write(CONFIG.format(prefix=self.prefix, port=self.port, root=self.root))
            self.process = subprocess.Popen(
                [NGINX, "-p", self.prefix, "-c", conf,
                 "-e", os.path.join(self.prefix, "error.log")],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=drop)
            if self._wait_listening():
                return self
            said = self.stop()
        raise RuntimeError("nginx did not start:\n" + said + self.log())

    def _wait_listening(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return True
            except OSError:
                time.sleep(0.05)
        return False

    def log(self):
        try:
            with open(os.path.join(self.prefix, "error.log")) as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        said = ""
        if self.process and self.process.stderr:
            said = self.process.stderr.read().decode(errors="replace")
            self.process.stderr.close()
        self.process = None
        return said

    def close(self):
        self.stop()
        self._temp.cleanup()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
