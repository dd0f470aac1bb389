// The test controls, on their own loopback port. The app never calls them.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { App } from "../app.ts";
import { benchDeals } from "../seed/bench-deals.ts";
import { FAULT_KINDS, type FaultKind } from "./harness.ts";
import { addDemoLead, addDueTask } from "./news.ts";

function readJson(req: IncomingMessage): Promise<Record<string, unknown>> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on("data", (c: Buffer) => chunks.push(c));
    req.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8").trim();
      if (text === "") return resolve({});
      try {
        const value: unknown = JSON.parse(text);
        if (value && typeof value === "object" && !Array.isArray(value)) resolve(value as Record<string, unknown>);
        else reject(new Error("body must be a JSON object"));
      } catch {
        reject(new Error("body is not JSON"));
      }
    });
    req.on("error", reject);
  });
}

function reply(res: ServerResponse, status: number, value: unknown): void {
  const text = JSON.stringify(value);
  res.writeHead(status, { "Content-Type": "application/json; charset=utf-8", "Content-Length": Buffer.byteLength(text) });
  res.end(text);
}

function optText(body: Record<string, unknown>, key: string): string | null {
  const v = body[key];
  if (v === undefined || v === null) return null;
  if (typeof v !== "string") throw new Error(`${key} must be text`);
  return v;
}

function optInt(body: Record<string, unknown>, key: string, fallback: number): number {
  const v = body[key];
  if (v === undefined) return fallback;
  if (typeof v !== "number" || !Number.isInteger(v) || v < 0) throw new Error(`${key} must be a whole number`);
  return v;
}

export function controlHandler(app: App) {
  return async (req: IncomingMessage, res: ServerResponse): Promise<void> => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const key = `${req.method} ${url.pathname}`;
    try {
      const body = await readJson(req);
      switch (key) {
        case "GET /control/health":
          return reply(res, 200, { ok: true, origin: app.origin, accessTtlSeconds: app.sessions.accessTtlSeconds });
        case "POST /control/reset":
          app.store.reset();
          app.harness.resetAll();
          if (body.sessions === true) app.sessions.revokeAll();
          return reply(res, 200, { ok: true });
        case "GET /control/log": {
          const since = Number(url.searchParams.get("since") ?? "0");
          const prefix = url.searchParams.get("path");
          const entries = app.harness.log.filter((e) => e.seq > since && (prefix === null || e.path.startsWith(prefix)));
          return reply(res, 200, entries);
        }
        case "DELETE /control/log":
          app.harness.clearLog();
          return reply(res, 200, { ok: true });
        case "POST /control/fail": {
          const rule = app.harness.addFailure({
            remaining: optInt(body, "count", 1),
            status: optInt(body, "status", 500),
            body: body.body === undefined ? { detail: "Сбой сервера (тест)" } : body.body,
            method: optText(body, "method"),
            path: optText(body, "path"),
            pathPrefix: optText(body, "pathPrefix"),
          });
          return reply(res, 200, rule);
        }
        case "POST /control/fault": {
          const kind = optText(body, "kind");
          if (kind === null || !FAULT_KINDS.includes(kind as FaultKind)) {
            throw new Error(`kind must be one of ${FAULT_KINDS.join(", ")}`);
          }
          const rule = app.harness.addFault({
            remaining: optInt(body, "count", 1),
            kind: kind as FaultKind,
            status: optInt(body, "status", 502),
            bytes: optInt(body, "bytes", 50 * 1024 * 1024),
            everyMs: optInt(body, "everyMs", 100),
            method: optText(body, "method"),
            path: optText(body, "path"),
            pathPrefix: optText(body, "pathPrefix"),
          });
          return reply(res, 200, rule);
        }
        case "GET /control/fail":
          return reply(res, 200, app.harness.pendingFailures());
        case "DELETE /control/fail":
          app.harness.clearFailures();
          return reply(res, 200, { ok: true });
        case "POST /control/latency":
          app.harness.latency = { ms: optInt(body, "ms", 0), path: optText(body, "path"), pathPrefix: optText(body, "pathPrefix") };
          return reply(res, 200, app.harness.latency);
        case "POST /control/body-rate":
          app.harness.bodyRate = {
            bytesPerSecond: optInt(body, "bytesPerSecond", 0),
            path: optText(body, "path"),
            pathPrefix: optText(body, "pathPrefix"),
          };
          return reply(res, 200, app.harness.bodyRate);
        case "POST /control/bench-deals": {
          // Benchmark only: the deals list replaced by `count` deals (a reset puts the seed back).
          const { objects, members, offices } = app.store.data;
          app.store.data.deals = benchDeals(optInt(body, "count", 0), objects, members, offices);
          return reply(res, 200, { deals: app.store.data.deals.length });
        }
        case "GET /control/issued-tokens":
          // Test controls only: the leak test searches the program's files for these.
          return reply(res, 200, app.sessions.issued);
        case "POST /control/expire-access-tokens":
          return reply(res, 200, { expired: app.sessions.expireAllAccess() });
        case "POST /control/revoke-sessions":
          app.sessions.revokeAll();
          return reply(res, 200, { ok: true });
        case "POST /control/offline": {
          // {"offline": true} refuses every API connection until {"offline": false}.
          if (typeof body.offline !== "boolean") throw new Error("offline must be true or false");
          await app.setOffline?.(body.offline);
          return reply(res, 200, { offline: body.offline });
        }
        case "POST /control/access-ttl":
          app.sessions.accessTtlSeconds = optInt(body, "seconds", app.sessions.accessTtlSeconds);
          return reply(res, 200, { accessTtlSeconds: app.sessions.accessTtlSeconds });
        case "POST /control/subscription": {
          // Puts the agency's subscription in any state the billing screen can show; {"none": true} removes it.
          if (body.none === true) {
            app.store.data.subscription = null;
            return reply(res, 200, { subscription: null });
          }
          const current = app.store.data.subscription;
          const subscription = {
            planCode: optText(body, "planCode") ?? current?.planCode ?? "pro",
            status: optText(body, "status") ?? current?.status ?? "Active",
            currentPeriodEnd: optText(body, "currentPeriodEnd") ?? current?.currentPeriodEnd ?? null,
            trialEndsAt: "trialEndsAt" in body ? optText(body, "trialEndsAt") : (current?.trialEndsAt ?? null),
          };
          app.store.data.subscription = subscription;
          return reply(res, 200, { subscription });
        }
        case "POST /control/news/lead": {
          const lead = addDemoLead(app, optText(body, "contactName") ?? "Новый клиент");
          return reply(res, 200, { id: lead.id, contactName: lead.contactName });
        }
        case "POST /control/news/task": {
          const task = addDueTask(app, optText(body, "title") ?? "Позвонить клиенту", optInt(body, "inMinutes", 10));
          return reply(res, 200, { id: task.id, title: task.title, dueAt: task.dueAt });
        }
        default:
          return reply(res, 404, { detail: `unknown control ${key}` });
      }
    } catch (err) {
      return reply(res, 400, { detail: err instanceof Error ? err.message : String(err) });
    }
  };
}
