// Broken answers written straight to the socket, for the client's fault tests
// (POST /control/fault). Each returns the status it started to send.
import type { ServerResponse } from "node:http";
import type { FaultRule } from "../control/harness.ts";

const HTML_PAGE =
  "<html><head><title>Bad Gateway</title></head><body><h1>Bad Gateway</h1><p>nginx</p></body></html>";

/** Most of a list answer's text, so what does arrive looks like the real thing. */
function jsonStart(size: number): Buffer {
  const head = '{"items":[],"total":0,"padding":"';
  return Buffer.from(head + "x".repeat(Math.max(0, size - head.length)));
}

function hugeJson(bytes: number): Buffer {
  const head = '{"items":[],"total":0,"padding":"';
  const tail = '"}';
  const buffer = Buffer.alloc(Math.max(bytes, head.length + tail.length), "x");
  buffer.write(head, 0);
  buffer.write(tail, buffer.length - tail.length);
  return buffer;
}

/**
 * Plays `rule` on `res`. For "drip" `real` is the answer the route gave. The
 * returned promise settles once the answer has ended one way or another.
 */
export function playFault(
  res: ServerResponse,
  rule: FaultRule,
  real: { status: number; bytes: Buffer; contentType: string },
): Promise<number> {
  return new Promise((resolve) => {
    res.once("close", () => resolve(status));
    let status = 200;
    switch (rule.kind) {
      case "reset": {
        const start = jsonStart(64 * 1024);
        res.writeHead(200, { "Content-Type": "application/json", "Content-Length": String(1024 * 1024) });
        res.write(start, () => setTimeout(() => res.socket?.resetAndDestroy(), 50));
        return;
      }
      case "hold":
        // Settles on "close" above: only the client ends it.
        status = 499;
        return;
      case "stall": {
        // Headers and a first part, then nothing; the client gives up by itself.
        res.writeHead(200, { "Content-Type": "application/json", "Content-Length": String(1024 * 1024) });
        res.write(jsonStart(1024));
        return;
      }
      case "html":
        status = rule.status;
        res.writeHead(status, { "Content-Type": "text/html; charset=utf-8", "Content-Length": String(HTML_PAGE.length) });
        res.end(HTML_PAGE);
        return;
      case "not-json": {
        const text = Buffer.from("OK, но это не JSON");
        res.writeHead(200, { "Content-Type": "text/plain; charset=utf-8", "Content-Length": String(text.length) });
        res.end(text);
        return;
      }
      case "huge": {
        const bytes = hugeJson(rule.bytes);
        res.writeHead(200, { "Content-Type": "application/json", "Content-Length": String(bytes.length) });
        res.end(bytes);
        return;
      }
      case "drip": {
        status = real.status;
        res.writeHead(real.status, { "Content-Type": real.contentType, "Content-Length": String(real.bytes.length) });
        const chunk = Math.max(1, Math.ceil(real.bytes.length / 20));
        let sent = 0;
        const timer = setInterval(() => {
          if (res.destroyed) return clearInterval(timer);
          const next = real.bytes.subarray(sent, sent + chunk);
          sent += next.length;
          if (sent >= real.bytes.length) {
            clearInterval(timer);
            res.end(next);
          } else {
            res.write(next);
          }
        }, rule.everyMs);
        return;
      }
    }
  });
}
