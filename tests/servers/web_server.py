"""A small HTTP/1.1 server for the network client's tests: cookies,
redirects, Basic authentication, an echo of the request and the parts of a
multipart/form-data body (read by Python's own MIME parser), and uploads
to /upload... recorded for GET /record (/upload/404 and /upload/407 fail).

Run by /usr/bin/python3 with the port as its only argument; serves
127.0.0.1 until it is terminated.
"""
import base64
import email.parser
import email.policy
import http.server
import sys
import threading
import urllib.parse

AUTH_USER = "user"
AUTH_PASSWORD = "secret"

# Requests to /upload..., oldest first, served by GET /record.
RECORD = []
RECORD_LOCK = threading.Lock()


def form_lines(content_type, body):
    """One line per part of a multipart/form-data body: name, file name,
    type, size, the bytes in hex."""
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body.encode("latin-1"))
    if not message.is_multipart():
        return ["not multipart"]
    lines = []
    for part in message.iter_parts():
        data = part.get_payload(decode=True) or b""
        lines.append("|".join([
            part.get_param("name", header="content-disposition") or "",
            part.get_filename() or "", part.get_content_type(), str(len(data)), data.hex()]))
    return lines


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        data = body.encode("latin-1")
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qsl(url.query, keep_blank_values=True)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("latin-1") if length else ""
        if url.path == "/cookies/set":
            cookies = [("Set-Cookie", f"{k}={v}; Path=/; HttpOnly") for k, v in query]
            self.reply(200, "set", cookies)
        elif url.path == "/cookies/delete":
            cookies = [("Set-Cookie", f"{k}=; Max-Age=0; Path=/") for k, _ in query]
            self.reply(200, "deleted", cookies)
        elif url.path == "/cookies/show":
            self.reply(200, self.headers.get("Cookie", ""))
        elif url.path == "/redirect":
            target = dict(query).get("to", "/")
            self.reply(302, "moved", [("Location", target)])
        elif url.path == "/auth":
            expected = base64.b64encode(f"{AUTH_USER}:{AUTH_PASSWORD}".encode()).decode()
            if self.headers.get("Authorization", "") == "Basic " + expected:
                self.reply(200, "welcome")
            else:
                self.reply(401, "who are you", [("WWW-Authenticate", 'Basic realm="test"')])
        elif url.path == "/form":
            self.reply(200, "\n".join(form_lines(self.headers.get("Content-Type", ""), body)))
        elif url.path.startswith("/upload"):
            # Recorded, then answered as the path asks: /upload/404 and
            # /upload/407 fail, anything else is taken.
            entry = [f"{self.command} {self.path}"] + form_lines(
                self.headers.get("Content-Type", ""), body)
            with RECORD_LOCK:
                RECORD.append("\n".join(entry))
            if url.path == "/upload/404":
                self.reply(404, "no such place")
            elif url.path == "/upload/407":
                self.reply(407, "who are you", [("Proxy-Authenticate", 'Basic realm="proxy"')])
            else:
                self.reply(200, "stored")
        elif url.path == "/record":
            # The recorded requests, each ended by a line "--".
            with RECORD_LOCK:
                self.reply(200, "".join(r + "\n--\n" for r in RECORD))
        elif url.path == "/echo":
            head = f"{self.command} {self.path}\n" + "".join(
                f"{k}: {v}\n" for k, v in self.headers.items())
            self.reply(200, head + "\n" + body)
        else:
            self.reply(404, "not found")

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = handle_any


def main():
    # PORT [--tls-port PORT --cert FILE --key FILE]: the same pages over
    # HTTPS too, with one record.
    port = int(sys.argv[1])
    options = dict(zip(sys.argv[2::2], sys.argv[3::2]))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    if "--tls-port" in options:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options["--cert"], options["--key"])
        tls = http.server.ThreadingHTTPServer(("127.0.0.1", int(options["--tls-port"])), Handler)
        tls.daemon_threads = True
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        threading.Thread(target=tls.serve_forever, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
