"""A scripted FTP server for tests: records every command it receives and answers as the test says.

Usage: scripted_ftp.py CONFIG.json; prints the port on its first line. The configuration holds
  transcript  path         every command line received is appended here ("PASS" without its argument)
  replies     {"CWD /x": "550 No."}   answers by whole command line, else by command word; a list of
                           answers is used one after the other, its last one from then on
  listings    {"/": ["line", ...]}    what LIST and MLSD send for a folder (folders not named: empty), or a
                           body that never ends: {"repeat": "line"} as fast as it goes, {"trickle": "text",
                           "pause": seconds} one byte after each pause
  files       {"/a.doc": "content"}   what RETR sends for a file (else 550), or a body as for listings
  endless     {"FEAT": "211-line"}    a command answered with this line for ever
  mlsd        true         FEAT offers MLST
  utf8        true         FEAT offers UTF8
An answer "421 ..." closes the connection after it. Every other command gets a plain positive answer; CWD moves the current folder, PWD tells it.
"""
import json
import posixpath
import socket
import socketserver
import sys
import threading
import time

lock = threading.Lock()


class Handler(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.cwd = "/"
        self.active = None
        self.passive = None

    def send(self, text):
        self.wfile.write((text + "\r\n").encode("latin-1"))
        self.wfile.flush()

    def record(self, line):
        shown = "PASS" if line.upper().startswith("PASS") else line
        with lock, open(config["transcript"], "a", encoding="latin-1") as f:
            f.write(shown + "\n")

    def scripted(self, line, word):
        replies = config.get("replies", {})
        for key in (line, word):
            if key in replies:
                answer = replies[key]
                if isinstance(answer, list):
                    with lock:
                        return answer.pop(0) if len(answer) > 1 else answer[0]
                return answer
        return None

    def data_connection(self):
        if self.passive is not None:
            conn, _ = self.passive.accept()
            self.passive.close()
            self.passive = None
            return conn
        if self.active is not None:
            conn = socket.create_connection(self.active, timeout=10)
            self.active = None
            return conn
        return None

    def path_of(self, arg):
        return posixpath.normpath(posixpath.join(self.cwd, arg)) if arg else self.cwd

    def send_body(self, body):
        self.send("150 Here it comes.")
        conn = self.data_connection()
        if conn is None:
            self.send("425 No data connection.")
            return
        try:
            if isinstance(body, dict) and "repeat" in body:
                chunk = ((body["repeat"] + "\r\n") * 1000).encode("latin-1")
                while True:
                    conn.sendall(chunk)
            elif isinstance(body, dict) and "trickle" in body:
                text = body["trickle"].encode("latin-1")
                while True:
                    for i in range(len(text)):
                        conn.sendall(text[i:i + 1])
                        time.sleep(body.get("pause", 0.1))
            elif isinstance(body, list):
                conn.sendall("".join(l + "\r\n" for l in body).encode("latin-1"))
            else:
                conn.sendall(body.encode("latin-1"))
        except OSError:
            conn.close()
            self.send("426 Transfer aborted.")
            return
        conn.close()
        self.send("226 Done.")

    def listing(self, arg):
        self.send_body(config.get("listings", {}).get(self.path_of(arg), []))

    def handle(self):
        self.send("220 Scripted server ready.")
        for raw in self.rfile:
            line = raw.decode("latin-1").rstrip("\r\n")
            self.record(line)
            word, _, arg = line.partition(" ")
            word = word.upper()
            if word in config.get("endless", {}):
                try:
                    while True:
                        self.send(config["endless"][word])
                except OSError:
                    return
            answer = self.scripted(line, word)
            if answer is not None:
                self.send(answer)
                if word == "QUIT" or answer.startswith("421"):
                    return
                continue
            if word == "USER":
                self.send("331 Password please.")
            elif word == "PASS":
                self.send("230 Logged in.")
            elif word == "PWD":
                self.send('257 "%s" is the current folder.' % self.cwd.replace('"', '""'))
            elif word == "CWD":
                self.cwd = posixpath.normpath(posixpath.join(self.cwd, arg)) if arg else self.cwd
                self.send("250 OK.")
            elif word == "FEAT":
                features = []
                if config.get("mlsd"):
                    features.append(" MLST type*;size*;modify*;")
                if config.get("utf8"):
                    features.append(" UTF8")
                if features:
                    self.send("211-Features:")
                    for feature in features:
                        self.send(feature)
                    self.send("211 End")
                else:
                    self.send("211 No features.")
            elif word == "EPRT":
                parts = arg.split(arg[0]) if arg else []
                self.active = (parts[2], int(parts[3]))
                self.send("200 OK.")
            elif word == "PORT":
                n = arg.split(",")
                self.active = (".".join(n[:4]), int(n[4]) * 256 + int(n[5]))
                self.send("200 OK.")
            elif word in ("EPSV", "PASV"):
                self.passive = socket.socket()
                self.passive.bind(("127.0.0.1", 0))
                self.passive.listen(1)
                port = self.passive.getsockname()[1]
                if word == "EPSV":
                    self.send("229 Extended passive (|||%d|)." % port)
                else:
                    self.send("227 Passive (127,0,0,1,%d,%d)." % (port // 256, port % 256))
            elif word in ("LIST", "MLSD", "NLST"):
                self.listing(arg)
            elif word == "STOR":
                self.send("150 Send it.")
                conn = self.data_connection()
                while conn is not None and conn.recv(65536):
                    pass
                if conn is not None:
                    conn.close()
                self.send("226 Stored.")
            elif word == "RETR" and self.path_of(arg) in config.get("files", {}):
                self.send_body(config["files"][self.path_of(arg)])
            elif word in ("RETR", "SIZE", "MDTM"):
                self.send("550 No such file.")
            elif word == "MKD":
                self.send('257 "%s" created.' % arg)
            elif word == "RNFR":
                self.send("350 Ready.")
            elif word == "TYPE":
                self.send("200 Type set.")
            elif word == "SYST":
                self.send("215 UNIX Type: L8")
            elif word == "QUIT":
                self.send("221 Bye.")
                return
            else:
                self.send("250 OK.")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        config = json.load(f)
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
