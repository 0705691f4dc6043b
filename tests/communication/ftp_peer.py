"""FTP server on loopback for the update tests (pyftpdlib).

Run with /usr/bin/python3 (Debian's pyftpdlib). Serves ROOT to one account
on 127.0.0.1, active and passive mode, prints "PORT <n>" once it listens and
serves until stdin closes or it is terminated.

--cut NAME: a download of the file NAME stops half way with the server
going away, as a dropped connection would leave it.
--tls CERT KEY: offers AUTH TLS (explicit FTPS) with that certificate.
Without it AUTH is answered "500 not understood", as a plain server does.
--user "": anonymous access only.
--commands FILE: the name of every command received, one a line, in order.
"""
import argparse
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

from peerport import free_port


class CutFile:
    """Gives the first half of the file, then the server dies."""

    def __init__(self, f):
        self.f = f
        self.name = f.name
        self.half = max(1, os.fstat(f.fileno()).st_size // 2)
        self.sent = 0
        self.closed = False

    def read(self, n=-1):
        if self.sent >= self.half:
            time.sleep(0.5)  # lets the first half reach the client
            os._exit(3)
        data = self.f.read(min(n if n > 0 else self.half, self.half - self.sent))
        self.sent += len(data)
        return data

    def close(self):
        self.closed = True
        self.f.close()

    def fileno(self):
        return self.f.fileno()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", default="quilletupd")
    p.add_argument("--password", default="")
    p.add_argument("--cut", default="")
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    p.add_argument("--commands", default="")
    a = p.parse_args()

    authorizer = DummyAuthorizer()
    if a.user:
        authorizer.add_user(a.user, a.password, a.root, perm="elr")
    else:
        authorizer.add_anonymous(a.root, perm="elr")
    handler = FTPHandler
    if a.tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        handler = TLS_FTPHandler
        handler.certfile = a.tls[0]
        handler.keyfile = a.tls[1]
        handler.tls_control_required = True
        handler.tls_data_required = True
        # pyftpdlib's TLS 1.3 data channels lose step with libcurl's replies;
        # TLS 1.2 is what the FTP servers in the field offer anyway.
        from OpenSSL import SSL
        handler.ssl_protocol = SSL.TLSv1_2_METHOD
    if a.commands:
        class Recording(handler):
            def pre_process_command(self, line, cmd, arg):
                with open(a.commands, "a") as f:
                    f.write(cmd + "\n")
                return super().pre_process_command(line, cmd, arg)
        handler = Recording
    handler.authorizer = authorizer
    handler.use_sendfile = False
    handler.permit_foreign_addresses = False
    if a.cut:
        class CutFS(AbstractedFS):
            def open(self, filename, mode):
                f = AbstractedFS.open(self, filename, mode)
                if os.path.basename(filename) == a.cut:
                    return CutFile(f)
                return f
        handler.abstracted_fs = CutFS

    port = free_port()
    server = FTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
