#!/usr/bin/env python3
"""The provider executable in an empty root file system, driven by the real terraform.

The root holds only terraform, the provider in a filesystem mirror (with --qemu: a launcher
there, qemu's static user emulator and the provider of the other architecture), a CA bundle where Debian
keeps it, /etc/resolv.conf and the configuration. Inside a private network namespace this
script serves, on loopback only: the emulator, a TLS front for it, a DNS server on port 53
that /etc/resolv.conf names, and a CONNECT proxy. terraform applies and destroys the example
three times: plain HTTP, HTTPS, and HTTPS through the proxy (HTTPS_PROXY), where the service's
name is one that only the proxy knows.

Exits 77 (skipped) where namespaces or chroot are not permitted.
"""

import argparse
import fcntl
import json
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import urllib.request

SKIP = 77
NAME = "api.kestovar.test"  # what the DNS server answers
TUNNEL_NAME = "tunnel.kestovar.test"  # what only the proxy resolves
USER, PASSWORD = "e2e", "e2e-Pw-81"


def fail(text):
    print(f"empty root: FAILED: {text}", file=sys.stderr)
    sys.exit(1)


def is_static(path):
    """True when the ELF file has no program interpreter (PT_INTERP)."""
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF" or head[4] != 2:
            return False
        phoff, = struct.unpack_from("<Q", head, 32)
        phentsize, phnum = struct.unpack_from("<HH", head, 54)
        for i in range(phnum):
            f.seek(phoff + i * phentsize)
            p_type, = struct.unpack("<I", f.read(4))
            if p_type == 3:
                return False
    return True


def loopback_up():
    """Brings up lo of the new network namespace (SIOCSIFFLAGS, IFF_UP | IFF_RUNNING)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        ifreq = struct.pack("16sH14s", b"lo", 0x1 | 0x40, b"")
        fcntl.ioctl(s.fileno(), 0x8914, ifreq)


def pipe(a, b):
    def copy(src, dst):
        try:
            while data := src.recv(65536):
                dst.sendall(data)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    threading.Thread(target=copy, args=(a, b), daemon=True).start()
    threading.Thread(target=copy, args=(b, a), daemon=True).start()


def serve(listener, handle):
    def loop():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=handle, args=(conn,), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()


def listen(port=0):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(64)
    return s


def start_tls_front(cert, key, backend_port):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = listen()

    def handle(conn):
        try:
            secured = context.wrap_socket(conn, server_side=True)
        except (OSError, ssl.SSLError):
            conn.close()
            return
        pipe(secured, socket.create_connection(("127.0.0.1", backend_port)))

    serve(listener, handle)
    return listener.getsockname()[1]


def start_proxy(tunnels):
    listener = listen()

    def handle(conn):
        head = b""
        while b"\r\n\r\n" not in head:
            data = conn.recv(4096)
            if not data:
                conn.close()
                return
            head += data
        method, target = head.split(b" ")[:2]
        host, _, port = target.decode().rpartition(":")
        if method != b"CONNECT" or host != TUNNEL_NAME:
            conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            conn.close()
            return
        tunnels.append(target.decode())
        upstream = socket.create_connection(("127.0.0.1", int(port)))
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        pipe(conn, upstream)

    serve(listener, handle)
    return listener.getsockname()[1]


def start_dns(queries):
    """Answers A queries for NAME with 127.0.0.1, other types of it with no data, and every
    other name with NXDOMAIN."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 53))

    def loop():
        while True:
            packet, peer = s.recvfrom(512)
            pos, labels = 12, []
            while packet[pos]:
                labels.append(packet[pos + 1:pos + 1 + packet[pos]].decode().lower())
                pos += 1 + packet[pos]
            qtype, = struct.unpack_from(">H", packet, pos + 1)
            question = packet[12:pos + 5]
            name = ".".join(labels)
            queries.append(name)
            known = name == NAME
            answers = b""
            if known and qtype == 1:
                answers = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + bytes([127, 0, 0, 1])
            flags = 0x8180 if known else 0x8183
            header = packet[:2] + struct.pack(">HHHHH", flags, 1, 1 if answers else 0, 0, 0)
            s.sendto(header + question + answers, peer)

    threading.Thread(target=loop, daemon=True).start()


def make_certificates(work):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=work, check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=empty root test CA")
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", f"/CN={NAME}")
    with open(os.path.join(work, "san.ext"), "w") as f:
        f.write(f"subjectAltName=DNS:{NAME},DNS:{TUNNEL_NAME}\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "san.ext")
    return [os.path.join(work, n) for n in ("ca.pem", "server.pem", "server.key")]


def build_root(root, args, ca):
    def place(source, path, mode=0o755):
        target = os.path.join(root, path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        os.chmod(target, mode)

    place(args.terraform, "/terraform")
    mirrored = (f"/mirror/registry.terraform.io/kestovar/kestovar/{args.version}/"
                f"{args.os_arch}/terraform-provider-kestovar_v{args.version}")
    if args.qemu:
        # Another architecture: terraform starts a launcher that runs the provider under qemu.
        place(args.qemu, "/qemu")
        place(args.provider, "/provider")
        launcher = os.path.join(os.path.dirname(root), "launcher")
        subprocess.run(["cc", "-static", "-O2", "-o", launcher,
                        os.path.join(os.path.dirname(__file__), "qemu_launcher.c")], check=True)
        place(launcher, mirrored)
    else:
        place(args.provider, mirrored)
    place(ca, "/etc/ssl/certs/ca-certificates.crt", 0o644)
    with open(os.path.join(root, "etc/resolv.conf"), "w") as f:
        f.write("nameserver 127.0.0.1\noptions timeout:1 attempts:2\n")
    os.makedirs(os.path.join(root, "work"))
    os.makedirs(os.path.join(root, "tmp"), mode=0o1777)
    place(args.example, "/work/main.tf", 0o644)
    with open(os.path.join(root, "work/cli.tfrc"), "w") as f:
        f.write('provider_installation {\n  filesystem_mirror {\n    path = "/mirror"\n'
                '    include = ["kestovar/kestovar"]\n  }\n}\n')


def terraform(root, env, *command):
    def enter():
        os.chroot(root)
        os.chdir("/work")

    done = subprocess.run(["/terraform", *command, "-input=false", "-no-color"], env=env,
                          preexec_fn=enter, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=300)
    if done.returncode != 0:
        fail(f"terraform {' '.join(command)}:\n{done.stdout}\n{done.stderr}")
    return done.stdout


def admin(port, path):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=10) as answer:
        return json.load(answer)


def inside(args):
    """Runs in the new namespaces as their root."""
    loopback_up()
    work = tempfile.mkdtemp(prefix="kestovar-empty-root-")
    try:
        ca, cert, key = make_certificates(work)
        root = os.path.join(work, "root")
        build_root(root, args, ca)
        emulator = subprocess.Popen([args.emulator, "--user", f"{USER}:{PASSWORD}"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            line = emulator.stderr.readline()
            port = int(line.split(" port ")[1].split(";")[0])
            threading.Thread(target=emulator.stderr.read, daemon=True).start()
            tls_port = start_tls_front(cert, key, port)
            queries, tunnels = [], []
            start_dns(queries)
            proxy_port = start_proxy(tunnels)
            base_env = {"PATH": "/", "HOME": "/work", "TMPDIR": "/tmp",
                        "TF_CLI_CONFIG_FILE": "/work/cli.tfrc", "CHECKPOINT_DISABLE": "1",
                        "TF_IN_AUTOMATION": "1", "KESTOVAR_USERNAME": USER,
                        "KESTOVAR_PASSWORD": PASSWORD}
            terraform(root, base_env, "init")
            modes = [
                # A name, not a loopback address: plain HTTP must be allowed in so many words.
                ("plain", f"http://{NAME}:{port}/", {"KESTOVAR_ALLOW_UNENCRYPTED_HTTP": "true"}),
                ("TLS", f"https://{NAME}:{tls_port}/", {}),
                ("TLS through the proxy", f"https://{TUNNEL_NAME}:{tls_port}/",
                 {"HTTPS_PROXY": f"http://127.0.0.1:{proxy_port}"}),
            ]
            for mode, base_url, extra in modes:
                queries.clear()
                env = dict(base_env, KESTOVAR_BASEURL=base_url, **extra)
                terraform(root, env, "apply", "-auto-approve")
                stored = admin(port, "/__admin/store")["rrsets"]
                if not stored:
                    fail(f"{mode}: the apply stored no record sets")
                terraform(root, env, "destroy", "-auto-approve")
                if admin(port, "/__admin/store")["rrsets"]:
                    fail(f"{mode}: the destroy left record sets behind")
                if "HTTPS_PROXY" in extra:
                    if not tunnels:
                        fail(f"{mode}: no request went through the proxy")
                    if TUNNEL_NAME in queries:
                        fail(f"{mode}: the provider looked up {TUNNEL_NAME} itself")
                elif NAME not in queries:
                    fail(f"{mode}: the provider did not ask the DNS server of /etc/resolv.conf")
                print(f"empty root: {mode}: applied {len(stored)} record sets and destroyed them")
        finally:
            emulator.terminate()
            emulator.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--provider", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--terraform", default=os.environ.get("KESTOVAR_TF_BIN", "terraform"))
    parser.add_argument("--example", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--os-arch", default="linux_amd64")
    parser.add_argument("--qemu", help="qemu's static user emulator, for a provider of another "
                        "architecture than terraform's")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.terraform = shutil.which(args.terraform) or args.terraform
    if args.inside:
        inside(args)
        return
    if not is_static(args.provider):
        print(f"empty root: SKIPPED: {args.provider} is linked dynamically (a sanitizer build?)")
        sys.exit(SKIP)
    if not is_static(args.terraform):
        print(f"empty root: SKIPPED: {args.terraform} is linked dynamically")
        sys.exit(SKIP)
    # A user namespace makes us root of the new namespaces; where we already are root and user
    # namespaces are not allowed, network and mount namespaces alone do.
    for unshare in (["unshare", "--user", "--map-root-user", "--net", "--mount"],
                    ["unshare", "--net", "--mount"]):
        probe = subprocess.run([*unshare, shutil.which("chroot") or "chroot", "/", "true"],
                               capture_output=True)
        if probe.returncode == 0:
            break
    else:
        print("empty root: SKIPPED: creating network and mount namespaces with chroot is not "
              f"permitted here ({probe.stderr.decode().strip()})")
        sys.exit(SKIP)
    sys.exit(subprocess.run([*unshare, sys.executable, os.path.abspath(__file__), "--inside",
                             *sys.argv[1:]]).returncode)


if __name__ == "__main__":
    main()
