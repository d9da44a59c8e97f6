"""An SMTP server on loopback for the mail tests: implicit TLS or STARTTLS, AUTH LOGIN
checked against one user, every received message written to the output folder.
Prints the port it listens on, then serves until it is terminated."""
import argparse
import asyncio
import email
import email.policy
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Keeper:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "message%d.eml" % self.count)
        self.unpack(envelope.original_content, path)
        with open(path + ".part", "wb") as out:
            out.write(envelope.original_content)
        os.rename(path + ".part", path)
        return "250 OK"

    # Python's own MIME reader decodes what the client composed: the subject into
    # <message>.subject, each attachment's bytes into <message>.attachment.
    @staticmethod
    def unpack(content, path):
        parsed = email.message_from_bytes(content, policy=email.policy.default)
        with open(path + ".subject", "w", encoding="utf-8") as out:
            out.write(str(parsed["Subject"]))
        for part in parsed.iter_attachments():
            with open(path + ".attachment", "wb") as out:
                out.write(part.get_payload(decode=True))
            with open(path + ".filename", "w", encoding="utf-8") as out:
                out.write(part.get_filename())


def checker(arguments):
    def check(server, session, envelope, mechanism, auth_data):
        accepted = (isinstance(auth_data, LoginPassword)
                    and auth_data.login == arguments.user.encode()
                    and auth_data.password == arguments.password.encode())
        with open(os.path.join(arguments.out, "auth.log"), "a") as log:
            log.write("%s %s\n" % (mechanism, "accepted" if accepted else "refused"))
        return AuthResult(success=accepted, handled=False)
    return check


async def serve(arguments):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(arguments.cert, arguments.key)
    keeper = Keeper(arguments.out)
    authenticator = None if arguments.no_auth else checker(arguments)
    implicit = arguments.tls == "implicit"

    def protocol():
        if implicit:
            return SMTP(keeper, hostname="localhost", authenticator=authenticator,
                        auth_require_tls=False)
        return SMTP(keeper, hostname="localhost", authenticator=authenticator,
                    tls_context=context, require_starttls=True)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(protocol, "127.0.0.1", 0,
                                      ssl=context if implicit else None)
    print(server.sockets[0].getsockname()[1], flush=True)
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", choices=["implicit", "starttls"], required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--no-auth", action="store_true")
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
