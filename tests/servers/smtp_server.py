"""An SMTP server for the exception reporter's tests (aiosmtpd), on
127.0.0.1. It takes AUTH LOGIN of user "mailuser", password "mailpass"
without TLS, and mail without login too.

    /usr/bin/python3 smtp_server.py PORT FOLDER

Each accepted message is parsed by Python's email package and written into
FOLDER/N/ (N counts from 1):
    envelope.txt   "FROM <sender>" and one "TO <recipient>" line each
    message.eml    the message as received
    headers.txt    "Name: value" per header, encoded words decoded (UTF-8)
    parts.txt      one line per MIME part: content type, TAB, charset,
                   TAB, transfer encoding, TAB, file name (UTF-8)
    part-K.bin     the decoded bytes of part K (from 0)
    login.txt      the user name that logged in, when one did
The folder of a message is complete before the server answers its DATA.
"""
import email.parser
import email.policy
import os
import signal
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

USER, PASSWORD = b"mailuser", b"mailpass"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        auth_data.login == USER and auth_data.password == PASSWORD
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            target = os.path.join(self.folder, str(self.count))
        os.makedirs(target + ".part")
        def write(name, data):
            with open(os.path.join(target + ".part", name), "wb") as f:
                f.write(data)
        lines = ["FROM " + envelope.mail_from] + ["TO " + r for r in envelope.rcpt_tos]
        write("envelope.txt", ("\n".join(lines) + "\n").encode())
        write("message.eml", envelope.content)
        login = getattr(session, "auth_data", None)
        if session.authenticated and login is not None:
            write("login.txt", login.login if isinstance(login, LoginPassword) else b"?")
        message = email.parser.BytesParser(policy=email.policy.default).parsebytes(
            envelope.content)
        write("headers.txt", "".join(f"{k}: {v}\n" for k, v in message.items()).encode())
        parts = []
        for k, part in enumerate(p for p in message.walk() if not p.is_multipart()):
            parts.append("\t".join([part.get_content_type(), part.get_content_charset() or "",
                                    part.get("Content-Transfer-Encoding", ""),
                                    part.get_filename() or ""]))
            write(f"part-{k}.bin", part.get_payload(decode=True) or b"")
        write("parts.txt", ("\n".join(parts) + "\n").encode())
        os.rename(target + ".part", target)
        return "250 OK"


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    controller = Controller(Handler(folder), hostname="127.0.0.1", port=port,
                            authenticator=authenticate, auth_require_tls=False,
                            decode_data=False, data_size_limit=64 * 1024 * 1024)
    controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
