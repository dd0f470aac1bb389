// What the test controls change in the API server: the request log, failures
// to inject into the next requests, and added latency.

export interface LoggedRequest {
  seq: number;
  at: string;
  method: string;
  /** Path and query exactly as received. */
  url: string;
  path: string;
  /** Query parameters in the order received. */
  query: [string, string][];
  /** Whether an "Authorization: Bearer" header came along (never the token itself). */
  bearer: boolean;
  /** The JSON body with secret values masked, a multipart summary, or null. */
  body: unknown;
  /** null until answered; 499 when the client closed the connection first. */
  status: number | null;
}

export interface FailRule {
  id: number;
  remaining: number;
  status: number;
  body: unknown;
  method: string | null;
  path: string | null;
  pathPrefix: string | null;
}

/**
 * A broken answer played on the wire instead of the real one, for the
 * client's fault tests: "reset" (a reset midway through the body), "stall"
 * (part of the body, then silence), "html" (an HTML error page with
 * `status`), "not-json" (a 200 of plain text), "huge" (a JSON answer of
 * `bytes` bytes), "drip" (the real answer, one chunk every `everyMs`),
 * "hold" (no answer at all until the client closes the connection; logged
 * with status 499, as proxies log a request its client gave up).
 */
export type FaultKind = "reset" | "stall" | "html" | "not-json" | "huge" | "drip" | "hold";
export const FAULT_KINDS: FaultKind[] = ["reset", "stall", "html", "not-json", "huge", "drip", "hold"];

export interface FaultRule {
  id: number;
  remaining: number;
  kind: FaultKind;
  status: number;
  bytes: number;
  everyMs: number;
  method: string | null;
  path: string | null;
  pathPrefix: string | null;
}

/** Which paths a rule is for: one exact path, every path under a prefix, or (both null) all. */
interface PathScope {
  path: string | null;
  pathPrefix: string | null;
}

function inScope(rule: PathScope, path: string): boolean {
  return (rule.path === null || rule.path === path) && (rule.pathPrefix === null || path.startsWith(rule.pathPrefix));
}

export interface LatencyRule extends PathScope {
  ms: number;
}

/** Request bodies of the matching requests are read at most this fast (an upload on a slow line). */
export interface BodyRateRule extends PathScope {
  bytesPerSecond: number;
}

const SECRET_KEYS = new Set(["password", "refreshToken", "accessToken"]);

/**
 * Replaces secret values by "***" and keeps the members in their order. Under
 * the settings paths `key` is an API key; elsewhere it names a permission.
 */
export function maskSecrets(value: unknown, path: string): unknown {
  const secret = (k: string) => SECRET_KEYS.has(k) || (k === "key" && path.startsWith("/api/v1/settings/"));
  const walk = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map(walk);
    if (v && typeof v === "object") {
      const out: Record<string, unknown> = {};
      for (const [k, inner] of Object.entries(v as Record<string, unknown>)) {
        out[k] = secret(k) && typeof inner === "string" && inner.length > 0 ? "***" : walk(inner);
      }
      return out;
    }
    return v;
  };
  return walk(value);
}

interface Matching extends PathScope {
  remaining: number;
  method: string | null;
}

/** Takes one use of the first rule in `rules` matching the request; used-up rules leave the list. */
function takeRule<T extends Matching>(rules: T[], method: string, path: string): T | null {
  const at = rules.findIndex(
    (r) => r.remaining > 0 && (r.method === null || r.method === method) && inScope(r, path),
  );
  if (at < 0) return null;
  const rule = rules[at];
  rule.remaining -= 1;
  if (rule.remaining === 0) rules.splice(at, 1);
  return rule;
}

export class Harness {
  log: LoggedRequest[] = [];
  private seq = 0;
  private failRules: FailRule[] = [];
  private faultRules: FaultRule[] = [];
  private lastRule = 0;
  latency: LatencyRule = { ms: 0, path: null, pathPrefix: null };
  bodyRate: BodyRateRule = { bytesPerSecond: 0, path: null, pathPrefix: null };

  record(entry: Omit<LoggedRequest, "seq" | "at" | "status">): LoggedRequest {
    const logged: LoggedRequest = { ...entry, seq: ++this.seq, at: new Date().toISOString(), status: null };
    this.log.push(logged);
    if (this.log.length > 5000) this.log.splice(0, this.log.length - 5000);
    return logged;
  }

  clearLog(): void {
    this.log = [];
  }

  addFailure(rule: Omit<FailRule, "id">): FailRule {
    const full = { ...rule, id: ++this.lastRule };
    this.failRules.push(full);
    return full;
  }

  clearFailures(): void {
    this.failRules = [];
    this.faultRules = [];
  }

  addFault(rule: Omit<FaultRule, "id">): FaultRule {
    const full = { ...rule, id: ++this.lastRule };
    this.faultRules.push(full);
    return full;
  }

  /** Takes one use of the first fault matching the request, if any. */
  takeFault(method: string, path: string): FaultRule | null {
    return takeRule(this.faultRules, method, path);
  }

  pendingFailures(): FailRule[] {
    return this.failRules.filter((r) => r.remaining > 0);
  }

  /** Takes one use of the first rule matching the request, if any. */
  takeFailure(method: string, path: string): FailRule | null {
    return takeRule(this.failRules, method, path);
  }

  latencyFor(path: string): number {
    return inScope(this.latency, path) ? Math.max(0, this.latency.ms) : 0;
  }

  /** Bytes per second the body of a request to `path` is read at; 0 for as fast as it comes. */
  bodyRateFor(path: string): number {
    return inScope(this.bodyRate, path) ? Math.max(0, this.bodyRate.bytesPerSecond) : 0;
  }

  resetAll(): void {
    this.clearLog();
    this.clearFailures();
    this.latency = { ms: 0, path: null, pathPrefix: null };
    this.bodyRate = { bytesPerSecond: 0, path: null, pathPrefix: null };
  }
}
