"""A throw-away FTP server for tests: pyftpdlib on 127.0.0.1 and a free port.

Prints "PORT <number>" (or "NOTLS <reason>" and exits when TLS was asked for
and cannot be offered), then serves until its standard input closes or the
time limit runs out, whichever comes first. The password comes from the
environment so that it never shows in a process list.
"""

import argparse
import logging
import os
import sys
import threading
import time


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1; returns (certfile, keyfile)."""
    import datetime
    import ipaddress
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import rsa
    from cryptography.x509.oid import NameOID

    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder()
            .subject_name(name).issuer_name(name)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName(
                [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    certfile = os.path.join(folder, "server-cert.pem")
    keyfile = os.path.join(folder, "server-key.pem")
    with open(certfile, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(keyfile, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    return certfile, keyfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True, help="the user's home folder")
    parser.add_argument("--user", default="tester")
    parser.add_argument("--reader", default="", help="an extra user with read rights only")
    parser.add_argument("--no-mlsd", action="store_true", help="answer MLSD and MLST as unknown")
    parser.add_argument("--tls", choices=["off", "offer", "require"], default="off")
    parser.add_argument("--certdir", default="", help="where the TLS certificate is written")
    parser.add_argument("--limit", type=float, default=300.0, help="seconds before it stops by itself")
    args = parser.parse_args()

    password = os.environ.get("ZYM_FTP_TEST_PASSWORD", "")

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    base = FTPHandler
    if args.tls != "off":
        try:
            from pyftpdlib.handlers import TLS_FTPHandler
            certfile, keyfile = make_certificate(args.certdir or args.home)
        except Exception as error:  # no pyOpenSSL or no cryptography
            print("NOTLS %s" % error, flush=True)
            return 0
        base = TLS_FTPHandler

    class Handler(base):
        pass

    if args.no_mlsd:
        Handler.proto_cmds = {name: value for name, value in base.proto_cmds.items()
                              if name not in ("MLSD", "MLST")}
    if args.tls != "off":
        from pyftpdlib.handlers import TLS_DTPHandler

        class DataHandler(TLS_DTPHandler):
            # curl starts the TLS handshake on the data connection as soon as
            # it is open; pyftpdlib takes bytes that arrive before a transfer
            # command for a hang-up unless the handshake is let through.
            def readable(self):
                return self._ssl_accepting or super().readable()

        Handler.dtp_handler = DataHandler
        Handler.certfile = certfile
        Handler.keyfile = keyfile
        Handler.tls_control_required = args.tls == "require"
        Handler.tls_data_required = args.tls == "require"

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.home, perm="elradfmwMT")
    if args.reader:
        authorizer.add_user(args.reader, password, args.home, perm="elr")
    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1  # answer a wrong password at once, not after 3 seconds
    Handler.permit_foreign_addresses = False

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    stop = threading.Event()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    deadline = time.monotonic() + args.limit
    while not stop.is_set() and time.monotonic() < deadline:
        server.serve_forever(timeout=0.1, blocking=False)
    server.close_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
