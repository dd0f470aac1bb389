// Routes: a method, a path pattern, the body and query checks, and a handler.
// Pattern segments ":name" match a whole number (ctx.params), "*name" any one
// segment (ctx.text).
import type { App } from "../app.ts";
import type { Member } from "../domain/types.ts";
import type { FormPart } from "./multipart.ts";
import type { Reply } from "./reply.ts";
import type { Check, QueryCheck, QueryOf } from "./validate.ts";

type QueryShape = Record<string, QueryCheck<unknown>>;

export interface Ctx<B, Q> {
  app: App;
  params: Record<string, number>;
  text: Record<string, string>;
  query: Q;
  body: B;
  /** Parts of a multipart upload. */
  parts: FormPart[];
  /** The signed-in member; only on routes that need a token. */
  me: Member;
}

export interface RouteDef<S extends QueryShape, B> {
  method: "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
  path: string;
  /** Served without a bearer token (sign-in, refresh, files the webview loads). */
  public?: boolean;
  /** The catalogue permission the signed-in member's role must hold (any level). */
  permission?: string;
  query?: S;
  body?: Check<B>;
  multipart?: boolean;
  handle(ctx: Ctx<B, QueryOf<S>>): Reply | Promise<Reply>;
}

export interface Route {
  method: string;
  segments: string[];
  public: boolean;
  permission?: string;
  query?: QueryShape;
  body?: Check<unknown>;
  multipart: boolean;
  handle(ctx: Ctx<unknown, unknown>): Reply | Promise<Reply>;
}

export function route<S extends QueryShape = Record<string, never>, B = undefined>(def: RouteDef<S, B>): Route {
  return {
    method: def.method,
    segments: def.path.split("/").filter(Boolean),
    public: def.public ?? false,
    permission: def.permission,
    query: def.query,
    body: def.body as Check<unknown> | undefined,
    multipart: def.multipart ?? false,
    handle: def.handle as Route["handle"],
  };
}

export interface Match {
  route: Route;
  params: Record<string, number>;
  text: Record<string, string>;
}

function matchSegments(route: Route, parts: string[]): Omit<Match, "route"> | null {
  if (route.segments.length !== parts.length) return null;
  const params: Record<string, number> = {};
  const text: Record<string, string> = {};
  for (let i = 0; i < parts.length; i++) {
    const seg = route.segments[i];
    const part = parts[i];
    if (seg.startsWith(":")) {
      if (!/^[0-9]{1,12}$/.test(part)) return null;
      params[seg.slice(1)] = Number(part);
    } else if (seg.startsWith("*")) {
      text[seg.slice(1)] = part;
    } else if (seg !== part) {
      return null;
    }
  }
  return { params, text };
}

export class Router {
  private routes: Route[] = [];

  add(routes: Route[]): void {
    this.routes.push(...routes);
  }

  /** The matching route, "method" when only the method differs, or null. */
  find(method: string, path: string): Match | "method" | null {
    const parts = path
      .split("/")
      .filter(Boolean)
      .map((p) => {
        try {
          return decodeURIComponent(p);
        } catch {
          return p;
        }
      });
    let pathMatched = false;
    for (const r of this.routes) {
      const m = matchSegments(r, parts);
      if (!m) continue;
      if (r.method === method) return { route: r, ...m };
      pathMatched = true;
    }
    return pathMatched ? "method" : null;
  }
}
