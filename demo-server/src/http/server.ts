// The API server's request cycle: read, log for the tests, apply injected
// latency and failures, route, check the token, the query and the body, run
// the handler, answer, and print one line.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { App } from "../app.ts";
import { hasPermission, refusalFor } from "../auth/permissions.ts";
import { maskSecrets } from "../control/harness.ts";
import { HttpError } from "./errors.ts";
import { playFault } from "./faults.ts";
import { parseMultipart, type FormPart } from "./multipart.ts";
import type { Reply } from "./reply.ts";
import type { Ctx, Router } from "./router.ts";
import { parseQuery, ValidationError } from "./validate.ts";

const MAX_BODY = 50 * 1024 * 1024;

export interface ServerOptions {
  quiet: boolean;
}

/** The client closed the connection before its request body had arrived. */
class BodyCut extends Error {}

/** The whole body; with `bytesPerSecond`, read no faster than that (the client's sending slows down with it). */
function readBody(req: IncomingMessage, bytesPerSecond: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    let pause: ReturnType<typeof setTimeout> | undefined;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new HttpError(413, "Слишком большой запрос"));
        req.destroy();
        return;
      }
      chunks.push(chunk);
      if (bytesPerSecond > 0) {
        req.pause();
        pause = setTimeout(() => req.resume(), (chunk.length * 1000) / bytesPerSecond);
      }
    });
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", (err) => reject(req.complete ? err : new BodyCut()));
    req.on("close", () => {
      clearTimeout(pause);
      if (!req.complete) reject(new BodyCut());
    });
  });
}

function isMultipart(contentType: string): boolean {
  return contentType.toLowerCase().startsWith("multipart/form-data");
}

/** The body as the request log shows it. */
function bodyForLog(raw: Buffer, contentType: string, path: string): unknown {
  if (raw.length === 0) return null;
  if (isMultipart(contentType)) {
    try {
      return {
        multipart: parseMultipart(contentType, raw).map((p) => ({
          field: p.field,
          fileName: p.fileName,
          contentType: p.contentType,
          size: p.data.length,
        })),
      };
    } catch {
      return { multipart: "unreadable" };
    }
  }
  try {
    return maskSecrets(JSON.parse(raw.toString("utf8")), path);
  } catch {
    return { raw: `${raw.length} bytes, not JSON` };
  }
}

/** A path fit for the console: feed tokens are secrets of the agency. */
function pathForConsole(path: string): string {
  return path.replace(/^\/feeds\/[^/]+/, "/feeds/***");
}

function send(res: ServerResponse, reply: Reply): void {
  const headers: Record<string, string> = { "Cache-Control": "no-store", ...reply.headers };
  if (reply.status === 204) {
    res.writeHead(204, headers);
    res.end();
  } else if (reply.bytes) {
    headers["Content-Type"] = reply.contentType ?? "application/octet-stream";
    headers["Content-Length"] = String(reply.bytes.length);
    res.writeHead(reply.status, headers);
    res.end(reply.bytes);
  } else {
    const text = JSON.stringify(reply.json ?? null);
    headers["Content-Type"] = "application/json; charset=utf-8";
    headers["Content-Length"] = String(Buffer.byteLength(text));
    res.writeHead(reply.status, headers);
    res.end(text);
  }
}

/** A reply's status, bytes and type as send() would write them (for a dripped fault). */
function encode(reply: Reply): { status: number; bytes: Buffer; contentType: string } {
  if (reply.status === 204) return { status: 204, bytes: Buffer.alloc(0), contentType: "application/json" };
  if (reply.bytes) return { status: reply.status, bytes: reply.bytes, contentType: reply.contentType ?? "application/octet-stream" };
  return { status: reply.status, bytes: Buffer.from(JSON.stringify(reply.json ?? null)), contentType: "application/json; charset=utf-8" };
}

const detail = (status: number, text: string, headers?: Record<string, string>): Reply => ({
  status,
  json: { detail: text },
  headers,
});

export function apiHandler(app: App, router: Router, options: ServerOptions) {
  return async (req: IncomingMessage, res: ServerResponse): Promise<void> => {
    const started = performance.now();
    const method = req.method ?? "GET";
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const path = url.pathname;
    const contentType = req.headers["content-type"] ?? "";
    const authorization = req.headers.authorization ?? "";
    let reply: Reply;
    let logged: { status: number | null } | null = null;
    // The client may leave before the answer (a cancelled request): that is
    // logged as proxies log it, 499, and nothing is written.
    let left = false;
    res.once("close", () => {
      left = !res.writableEnded;
    });
    try {
      const raw = await readBody(req, app.harness.bodyRateFor(path));
      logged = app.harness.record({
        method,
        url: req.url ?? path,
        path,
        query: [...url.searchParams],
        bearer: authorization.startsWith("Bearer "),
        body: bodyForLog(raw, contentType, path),
      });
      const fault = app.harness.takeFault(method, path);
      if (fault) {
        const real =
          fault.kind === "drip"
            ? encode(await dispatch(app, router, { method, path, params: url.searchParams, raw, contentType, authorization }))
            : { status: 200, bytes: Buffer.alloc(0), contentType: "application/json" };
        logged.status = await playFault(res, fault, real);
        if (!options.quiet) process.stdout.write(`${method} ${pathForConsole(path)} fault ${fault.kind}\n`);
        return;
      }
      reply = await dispatch(app, router, { method, path, params: url.searchParams, raw, contentType, authorization });
    } catch (err) {
      if (err instanceof BodyCut) {
        // Logged, so the tests see that it came and was cut off; nothing of it was handled.
        const cut = app.harness.record({ method, url: req.url ?? path, path, query: [...url.searchParams], bearer: authorization.startsWith("Bearer "), body: null });
        cut.status = 499;
        if (!options.quiet) process.stdout.write(`${method} ${pathForConsole(path)} body cut off by the client\n`);
        return;
      }
      reply = errorReply(err);
    }
    if (left) {
      if (logged) logged.status = 499;
      return;
    }
    if (logged) logged.status = reply.status;
    send(res, reply);
    if (!options.quiet) {
      const ms = Math.round(performance.now() - started);
      process.stdout.write(`${method} ${pathForConsole(path)} ${reply.status} ${ms}ms\n`);
    }
  };
}

function errorReply(err: unknown): Reply {
  if (err instanceof HttpError) return detail(err.status, err.detail);
  if (err instanceof ValidationError) return detail(422, err.message);
  process.stderr.write(`internal error: ${err instanceof Error ? (err.stack ?? err.message) : String(err)}\n`);
  return detail(500, "Внутренняя ошибка сервера");
}

interface Incoming {
  method: string;
  path: string;
  params: URLSearchParams;
  raw: Buffer;
  contentType: string;
  authorization: string;
}

async function dispatch(app: App, router: Router, inc: Incoming): Promise<Reply> {
  const delay = app.harness.latencyFor(inc.path);
  if (delay > 0) await new Promise((r) => setTimeout(r, delay));

  const failure = app.harness.takeFailure(inc.method, inc.path);
  if (failure) {
    return typeof failure.body === "string"
      ? { status: failure.status, bytes: Buffer.from(failure.body), contentType: "text/plain; charset=utf-8" }
      : { status: failure.status, json: failure.body };
  }

  const match = router.find(inc.method, inc.path);
  if (match === null) return detail(404, "Путь не найден");
  if (match === "method") return detail(405, `Метод ${inc.method} не поддерживается для этого пути`);
  const { route } = match;

  let me = null;
  if (!route.public) {
    const bearer = /^Bearer (.+)$/.exec(inc.authorization)?.[1];
    const memberId = bearer ? app.sessions.memberOf(bearer) : null;
    me = memberId === null ? null : (app.store.data.members.find((m) => m.id === memberId) ?? null);
    if (!me || me.status === "Suspended") {
      return detail(401, "Не авторизован", { "WWW-Authenticate": 'Bearer error="invalid_token"' });
    }
    // Checked before the body, as a real server authorises before it validates.
    if (route.permission !== undefined && !hasPermission(app, me, route.permission)) {
      return detail(403, refusalFor(route.permission));
    }
  }

  const query = parseQuery(route.query ?? {}, inc.params);

  let body: unknown = undefined;
  let parts: FormPart[] = [];
  if (route.multipart) {
    if (!isMultipart(inc.contentType)) throw new ValidationError("тело запроса", "ожидалась форма multipart/form-data");
    parts = parseMultipart(inc.contentType, inc.raw);
  } else if (route.body) {
    const text = inc.raw.toString("utf8");
    if (text.trim() === "") throw new ValidationError("тело запроса", "ожидался объект JSON, тело пустое");
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      throw new ValidationError("тело запроса", "не является JSON");
    }
    body = route.body(parsed, "");
  } else {
    const text = inc.raw.toString("utf8").trim();
    if (text !== "" && text !== "null") throw new ValidationError("тело запроса", "у этого запроса не бывает тела");
  }

  const ctx: Ctx<unknown, unknown> = {
    app,
    params: match.params,
    text: match.text,
    query,
    body,
    parts,
    get me() {
      if (!me) throw new HttpError(401, "Не авторизован");
      return me;
    },
  };
  return route.handle(ctx);
}
