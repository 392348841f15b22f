"""A real FTP server for tests: pyftpdlib on 127.0.0.1, port chosen by the system and printed on the first line.

Usage: ftp_server.py CONFIG.json, where the configuration holds
  home, user, password            the one account and its folder
  perms   {"sub/folder": "elr"}   permissions of a folder and everything below it ("elradfmwMT" elsewhere)
  refuse_rename_over  true        RNTO onto an existing name is refused, as some servers do
  no_mlsd             true        the server offers LIST only
  drop_upload_after   bytes       a session that has received this many bytes of one upload is cut off (control
                                  and data connection), as when the server's session process is killed; the
                                  partial file stays and the server goes on taking new connections
  log                 path        pyftpdlib's log of every command, for debugging
  port                number      listen there instead (a server started again where it was)
"""
import json
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    with open(sys.argv[1]) as f:
        config = json.load(f)
    home = os.path.realpath(config["home"])
    authorizer = DummyAuthorizer()
    authorizer.add_user(config["user"], config["password"], home, perm="elradfmwMT")
    for folder, perm in config.get("perms", {}).items():
        authorizer.override_perm(config["user"], os.path.join(home, folder), perm, recursive=True)

    refuse_rename_over = config.get("refuse_rename_over", False)
    commands = dict(FTPHandler.proto_cmds)
    if config.get("no_mlsd", False):
        commands.pop("MLSD", None)
        commands.pop("MLST", None)

    class SortedFS(AbstractedFS):
        # Every listing in name order (LIST is sorted already, MLSD is not), so tests know the order.
        def listdir(self, path):
            return sorted(AbstractedFS.listdir(self, path))

    drop_upload_after = config.get("drop_upload_after", 0)

    class CuttingDTPHandler(DTPHandler):
        def handle_read(self):
            DTPHandler.handle_read(self)
            if self.receive and self.tot_bytes_received >= drop_upload_after:
                self.file_obj.flush()
                self.cmd_channel.close()

        handle_read_event = handle_read

    class Handler(FTPHandler):
        proto_cmds = commands
        abstracted_fs = SortedFS
        if drop_upload_after:
            dtp_handler = CuttingDTPHandler
        def ftp_RNTO(self, path):
            if refuse_rename_over and self._rnfr and os.path.lexists(path):
                self._rnfr = None
                self.respond("553 Destination exists.")
                return
            return FTPHandler.ftp_RNTO(self, path)

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0  # no pause after a wrong password: tests try them often
    Handler.permit_foreign_addresses = False
    if "log" in config:
        logging.basicConfig(filename=config["log"], level=logging.DEBUG)
    else:
        logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", config.get("port", 0)), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
