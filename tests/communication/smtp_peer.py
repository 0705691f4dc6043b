"""SMTP server on loopback for the mail tests, recording what it receives.

Run with /usr/bin/python3 (Debian's aiosmtpd). Prints "PORT <n>" once it
listens on 127.0.0.1, then serves until stdin closes or it is terminated.

Modes: plain, starttls, smtps (implicit TLS), close (greets, answers EHLO,
then closes the connection). Each accepted mail is written to OUT as
<n>.eml (the bytes received) and <n>.json (envelope, TLS, login). Every
AUTH attempt is appended to OUT/auth.log.
"""
import argparse
import asyncio
import json
import os
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

from peerport import free_port


class Recorder:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.out, str(self.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        auth = getattr(session, "auth_data", None)
        login = getattr(auth, "login", None)
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "login": login.decode() if isinstance(login, bytes) else login,
        }
        with open(base + ".json", "w") as f:
            json.dump(info, f)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


def authenticator_for(out, user, password):
    def check(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode()
        ok = login == user and auth_data.password.decode() == password
        with open(os.path.join(out, "auth.log"), "a") as f:
            tls = server.transport.get_extra_info("ssl_object") is not None
            f.write("%s %s %s tls=%s\n" % (mechanism, login, "ok" if ok else "refused", tls))
        return AuthResult(success=ok, auth_data=auth_data)
    return check


def serve_close(port):
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(5)

    def loop():
        while True:
            conn, _ = srv.accept()
            conn.sendall(b"220 127.0.0.1 ESMTP\r\n")
            conn.recv(1024)
            conn.sendall(b"250-127.0.0.1\r\n250 SIZE 1000000\r\n")
            conn.close()

    threading.Thread(target=loop, daemon=True).start()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", required=True, choices=["plain", "starttls", "smtps", "close"])
    p.add_argument("--out", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    a = p.parse_args()
    port = free_port()
    if a.mode == "close":
        serve_close(port)
    else:
        kwargs = {}
        if a.user:
            kwargs["authenticator"] = authenticator_for(a.out, a.user, a.password)
            # In plain mode AUTH is offered without TLS, so a test sees a
            # client that would log in over plain text.
            kwargs["auth_require_tls"] = a.mode != "plain"
        if a.mode in ("starttls", "smtps"):
            ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            ctx.load_cert_chain(a.cert, a.key)
            if a.mode == "starttls":
                kwargs["tls_context"] = ctx
                kwargs["require_starttls"] = False
            else:
                kwargs["ssl_context"] = ctx
                kwargs["auth_require_tls"] = False
        controller = Controller(Recorder(a.out), hostname="127.0.0.1", port=port,
                                server_hostname="127.0.0.1", **kwargs)
        controller.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()  # until the test closes our stdin
    os._exit(0)


if __name__ == "__main__":
    main()
