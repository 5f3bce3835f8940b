"""An independent WebSocket peer for the networking tests (Debian's python3-websockets).

  WebSocketPeer.py client PORT   connects to ws://127.0.0.1:PORT/, sends "from python", prints
                                 the reply, pings and prints the pong, then leaves.
  WebSocketPeer.py server        serves one client on a free port (printed first), prints the
                                 Host line and the message it gets, echoes it, and exits when
                                 the client goes.

Every wait is bounded, so a fault fails the test instead of hanging it.
"""
import asyncio
import os
import sys

import websockets

LIMIT = 20  # seconds


def say(*words):
    print(*words, flush=True)


def leave():
    # At once, without the closing handshake, whose reply the peer under test never sends.
    sys.stdout.flush()
    os._exit(0)


async def client(port):
    ws = await asyncio.wait_for(websockets.connect(f"ws://127.0.0.1:{port}/", compression=None), LIMIT)
    await ws.send(b"from python")
    reply = await asyncio.wait_for(ws.recv(), LIMIT)
    say("client got", bytes(reply).decode())
    pong = await ws.ping(b"are you there")
    await asyncio.wait_for(pong, LIMIT)
    say("client pong")
    leave()


async def server():
    gone = asyncio.get_running_loop().create_future()

    async def serve(ws, path=None):
        say("server host", ws.request_headers["Host"])
        message = await asyncio.wait_for(ws.recv(), LIMIT)
        say("server got", bytes(message).decode())
        await ws.send(b"echo: " + bytes(message))
        try:
            await asyncio.wait_for(ws.recv(), LIMIT)
        except websockets.ConnectionClosed:
            pass
        say("server client left")
        gone.set_result(None)

    listener = await websockets.serve(serve, "127.0.0.1", 0, compression=None)
    say("port", listener.sockets[0].getsockname()[1])
    await asyncio.wait_for(gone, LIMIT)
    leave()


def main():
    if sys.argv[1] == "client":
        asyncio.run(client(int(sys.argv[2])))
    else:
        asyncio.run(server())


main()
