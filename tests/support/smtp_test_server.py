#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the mail tests (Debian's aiosmtpd).

Prints "READY <port>" on stdout once it listens. Every message it accepts is written to
OUT/mail-<n>.json (envelope, how the client logged in, whether the session was encrypted, the
headers as a mail reader decodes them, the body text and the raw message) before the server
answers 250, so a client that saw its message accepted finds the file there.

Run with /usr/bin/python3: another interpreter may not see Debian's modules.
"""

import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import os
import secrets
import ssl
import sys
from email import message_from_bytes, policy

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, out_dir, login, password):
        self.out_dir = out_dir
        self.login = login
        self.password = password
        self.count = 0

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == self.login
              and auth_data.password.decode() == self.password)
        return AuthResult(success=ok, handled=False, auth_data={"mechanism": mechanism})

    # CRAM-MD5 (RFC 2195): the client answers "login HMAC-MD5(password, challenge)".
    async def auth_CRAM__MD5(self, server, args):
        challenge = "<%s@127.0.0.1>" % secrets.token_hex(8)
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False)
        login, _, digest = answer.decode(errors="replace").rpartition(" ")
        expected = hmac.new(self.password.encode(), challenge.encode(), hashlib.md5).hexdigest()
        ok = login == self.login and hmac.compare_digest(digest, expected)
        return AuthResult(success=ok, handled=False, auth_data={"mechanism": "CRAM-MD5"})

    async def handle_DATA(self, server, session, envelope):
        message = message_from_bytes(envelope.content, policy=policy.default)
        body = message.get_content() if not message.is_multipart() else ""
        body = body.replace("\r\n", "\n")
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_mechanism": (session.auth_data or {}).get("mechanism", "") if session.authenticated else "",
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "headers": [[name, str(value)] for name, value in message.items()],
            "body": body,
            "raw": envelope.content.decode("utf-8", errors="replace"),
        }
        self.count += 1
        path = os.path.join(self.out_dir, "mail-%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(path + ".tmp", path)
        return "250 OK"


async def silent_client(reader, writer):
    # Takes the connection and never says a word, until the client gives up.
    await reader.read()
    writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--login", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--mechanisms", default="LOGIN,PLAIN,CRAM-MD5")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()

    loop = asyncio.get_running_loop()
    if args.silent:
        server = await asyncio.start_server(silent_client, "127.0.0.1", 0)
    else:
        context = None
        if args.tls != "none":
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args.cert, args.key)
        recorder = Recorder(args.out, args.login, args.password)
        wanted = set(args.mechanisms.split(",")) if args.login else set()
        excluded = [m for m in ("LOGIN", "PLAIN", "CRAM-MD5") if m not in wanted]

        def factory():
            return SMTP(recorder,
                        hostname="test.smtp.local",
                        tls_context=context if args.tls == "starttls" else None,
                        require_starttls=False,
                        auth_required=bool(args.login),
                        auth_require_tls=False,
                        auth_exclude_mechanism=excluded,
                        authenticator=recorder.authenticate)

        server = await loop.create_server(factory, "127.0.0.1", 0,
                                          ssl=context if args.tls == "implicit" else None)
    port = server.sockets[0].getsockname()[1]
    print("READY %d" % port, flush=True)
    # Ends when the test closes our standard input (or kills us).
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
