#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1:--port to 127.0.0.1:--target that passes each
chunk on --delay-ms later, in each direction and in order: a round trip
through it takes twice that longer, as over a real network (loopback has
none, and this kernel no netem).

With --ftp the target is an FTP server and its data connections go through
the proxy too, delayed alike: each passive reply (227, 229) is rewritten to
name a port of the proxy's own that leads to the port the server named;
each such connection is told on standard output."""
import argparse
import asyncio
import re

PASV = re.compile(rb"^227 (.*)\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)(.*)$")
EPSV = re.compile(rb"^229 (.*)\(\|\|\|(\d+)\|\)(.*)$")


async def pipe(reader, writer, delay, rewrite=None):
    queue = asyncio.Queue()
    loop = asyncio.get_running_loop()

    async def deliver():
        while True:
            due, data = await queue.get()
            await asyncio.sleep(max(0.0, due - loop.time()))
            if not data:
                break
            writer.write(data)
            await writer.drain()
        if writer.can_write_eof():
            writer.write_eof()

    sender = asyncio.ensure_future(deliver())
    pending = b""
    try:
        while True:
            data = await reader.read(65536)
            if data and rewrite:
                # Whole lines only, so that a reply is never split.
                pending += data
                cut = pending.rfind(b"\n") + 1
                data, pending = pending[:cut], pending[cut:]
                if not data:
                    continue
                data = await rewrite(data)
            queue.put_nowait((loop.time() + delay, data))
            if not data:
                break
    except (ConnectionError, OSError):
        queue.put_nowait((loop.time() + delay, b""))
    try:
        await sender
    except (ConnectionError, OSError):
        pass


async def relay(client_reader, client_writer, target, delay, rewrite=None):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
    except OSError:
        client_writer.close()
        return
    try:
        await asyncio.gather(pipe(client_reader, server_writer, delay),
                             pipe(server_reader, client_writer, delay, rewrite))
    finally:
        server_writer.close()
        client_writer.close()


async def data_port(target, delay):
    """A listener of our own for one data connection to the server's port."""

    async def serve(reader, writer):
        server.close()
        print("data connection to port %d" % target, flush=True)
        await relay(reader, writer, target, delay)

    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    return server.sockets[0].getsockname()[1]


def ftp_rewriter(delay):
    async def rewrite(data):
        out = []
        for line in data.splitlines(keepends=True):
            bare = line.rstrip(b"\r\n")
            m = PASV.match(bare)
            if m:
                port = await data_port(int(m.group(6)) * 256 + int(m.group(7)), delay)
                line = b"227 %s(127,0,0,1,%d,%d)%s\r\n" % (m.group(1), port >> 8, port & 255, m.group(8))
            m = EPSV.match(bare)
            if m:
                port = await data_port(int(m.group(2)), delay)
                line = b"229 %s(|||%d|)%s\r\n" % (m.group(1), port, m.group(3))
            out.append(line)
        return b"".join(out)

    return rewrite


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--target", type=int, required=True)
    ap.add_argument("--delay-ms", type=float, required=True)
    ap.add_argument("--ftp", action="store_true")
    args = ap.parse_args()
    delay = args.delay_ms / 1000.0
    rewrite = ftp_rewriter(delay) if args.ftp else None

    async def serve(client_reader, client_writer):
        await relay(client_reader, client_writer, args.target, delay, rewrite)

    server = await asyncio.start_server(serve, "127.0.0.1", args.port)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
