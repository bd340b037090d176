#!/usr/bin/python3
"""A local SMTP server for the mail tests, on 127.0.0.1 at a free port.

Modes: plain (AUTH without TLS), starttls (STARTTLS required before AUTH), tls (TLS from the
first byte), mudo (accepts the connection and never answers), corta (greets, then drops the
connection), corta-dados (accepts sender and recipients, then drops the connection while the
message is coming in). --recusa ADDRESS makes the first three refuse that address as sender or
recipient; --recusa-mensagem makes them refuse every message once its data has come. Each
message received is saved in --pasta as N.eml (the data as received) and N.json (envelope and
login). Prints the port on the first line, then serves until stdin closes.
"""
import argparse
import json
import os
import socket
import ssl
import struct
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Guarda:
    def __init__(self, pasta, recusa="", recusa_mensagem=False):
        self.pasta = pasta
        self.recusa = recusa.lower()
        self.recusa_mensagem = recusa_mensagem
        self.n = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.recusa and address.lower() == self.recusa:
            return "553 5.7.1 <%s>: Sender address rejected: not owned by user" % address
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.recusa and address.lower() == self.recusa:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.recusa_mensagem:
            return "554 5.6.0 Message rejected: content not accepted"
        self.n += 1
        base = os.path.join(self.pasta, str(self.n))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        login = session.auth_data.decode() if isinstance(session.auth_data, bytes) else None
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos, "login": login}, f)
        return "250 OK"


def autenticador(utilizador, senha):
    def verifica(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == utilizador
              and auth_data.password.decode() == senha)
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)
    return verifica


def corta_nos_dados(con):
    """Speaks SMTP up to the message's data, takes a little of it and drops the connection."""
    con.sendall(b"220 teste ESMTP\r\n")
    ficheiro = con.makefile("rb")
    for linha in ficheiro:
        comando = linha[:4].upper()
        if comando in (b"EHLO", b"HELO"):
            con.sendall(b"250 teste\r\n")
        elif comando in (b"MAIL", b"RCPT", b"RSET", b"NOOP"):
            con.sendall(b"250 OK\r\n")
        elif comando == b"DATA":
            con.sendall(b"354 Continue\r\n")
            ficheiro.read(4096)
            break
        else:
            break
    # Unread data makes the close a reset: the sender's next write fails at once.
    con.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    con.close()


def servidor_cru(porta, modo):
    escuta = socket.socket()
    escuta.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    escuta.bind(("127.0.0.1", porta))
    escuta.listen(8)
    guardados = []

    def ciclo():
        while True:
            con, _ = escuta.accept()
            if modo == "corta":
                con.sendall(b"220 teste ESMTP\r\n")
                con.recv(1024)
                con.close()
            elif modo == "corta-dados":
                threading.Thread(target=corta_nos_dados, args=(con,), daemon=True).start()
            else:
                guardados.append(con)  # kept open, never answered
    threading.Thread(target=ciclo, daemon=True).start()


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--modo", default="plain")
    a.add_argument("--pasta", default=".")
    a.add_argument("--cert")
    a.add_argument("--chave")
    a.add_argument("--utilizador", default="")
    a.add_argument("--senha", default="")
    a.add_argument("--recusa", default="")
    a.add_argument("--recusa-mensagem", action="store_true")
    o = a.parse_args()
    porta = porta_livre()
    if o.modo in ("mudo", "corta", "corta-dados"):
        servidor_cru(porta, o.modo)
        controlador = None
    else:
        contexto = None
        if o.modo in ("starttls", "tls"):
            contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            contexto.load_cert_chain(o.cert, o.chave)
        parametros = {}
        if o.utilizador:
            parametros["authenticator"] = autenticador(o.utilizador, o.senha)
            parametros["auth_required"] = True
            # aiosmtpd counts only STARTTLS as TLS; a connection in TLS from the start is one too.
            parametros["auth_require_tls"] = o.modo == "starttls"
        if o.modo == "starttls":
            parametros["tls_context"] = contexto
            parametros["require_starttls"] = True
        controlador = Controller(Guarda(o.pasta, o.recusa, o.recusa_mensagem), hostname="127.0.0.1", port=porta,
                                 ssl_context=contexto if o.modo == "tls" else None,
                                 ready_timeout=10, **parametros)
        controlador.start()
    print(porta, flush=True)
    sys.stdin.read()
    if controlador:
        controlador.stop()


if __name__ == "__main__":
    main()
