# A WebSocket client for the network tests (Python's websockets): it connects to the address of
# its argument and prints what happens, a line each:
#   OPEN; then, for a text, a binary and a fragmented message, "ECHO <repr>" of the answer;
#   "PONG" once its ping of b"abcd" is answered; "CLOSED <code>" once its close (1000) is.
# Any failure prints "FAILED <reason>" and exits with 1.
import asyncio
import sys

import websockets


async def main(address):
    async with websockets.connect(address, close_timeout=5) as socket:
        print("OPEN", flush=True)
        for message in ("hello", b"\x00\x01binary", ["frag", "ment", "ed"]):
            await socket.send(message)
            answer = await asyncio.wait_for(socket.recv(), 20)
            print("ECHO", repr(answer), flush=True)
        pong = await socket.ping(b"abcd")
        await asyncio.wait_for(pong, 20)
        print("PONG", flush=True)
        await socket.close(1000)
        print("CLOSED", socket.close_code, flush=True)


try:
    asyncio.run(main(sys.argv[1]))
except Exception as error:
    print("FAILED", repr(error), flush=True)
    sys.exit(1)
