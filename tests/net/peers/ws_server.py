# A WebSocket server for the network tests (Python's websockets): it prints "PORT <n>" once it
# listens on 127.0.0.1, then answers each message of each client:
#   "fragments"  one text message sent in three fragments ("one ", "two ", "three")
#   "ping"       a ping of b"srv!", then "PONG" printed when the pong arrives
#   "close"      a close with status 1001
#   anything     sent back as it came (text or binary)
# With --tls CERT KEY it speaks wss; a request whose path is /refused gets a 404 with a body of
# two lines. It prints "CLOSED <code>" when a client's connection ends.
import asyncio
import http
import ssl
import sys

import websockets


async def handler(socket, path=None):
    try:
        async for message in socket:
            if message == "fragments":
                await socket.send(["one ", "two ", "three"])
            elif message == "ping":
                pong = await socket.ping(b"srv!")
                await asyncio.wait_for(pong, 10)
                print("PONG", flush=True)
            elif message == "close":
                await socket.close(1001, "bye")
            else:
                await socket.send(message)
    finally:
        print("CLOSED", socket.close_code, flush=True)


async def refuse(path, headers):
    if path == "/refused":
        return http.HTTPStatus.NOT_FOUND, [], b"no such\nplace\n"
    return None


async def main():
    context = None
    if len(sys.argv) >= 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
    async with websockets.serve(handler, "127.0.0.1", 0, ssl=context, process_request=refuse) as server:
        print("PORT", server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Future()


asyncio.run(main())
