// Test double of the CRM server behind the fake host: answers api_request by
// "METHOD path" and records the requests and uploads the page sends.

import { installFakeHost, type FakeHost, type HostHandler } from './fakeHost';

export type RouteHandler = (body: unknown) => unknown;

export interface FakeServer {
  host: FakeHost;
  /** Replaces or adds the answer of one request, keyed "METHOD path". */
  route(key: string, handler: RouteHandler): void;
  /** The requests sent so far, as "METHOD path". */
  requests(): string[];
  /** The body of the last request with this key. */
  bodyOf(key: string): unknown;
}

export function fakeServer(routes: Record<string, RouteHandler>, host: Record<string, HostHandler> = {}): FakeServer {
  const table = new Map(Object.entries(routes));
  const keyOf = (args: Record<string, unknown>) => `${String(args.method)} ${String(args.path)}`;
  const fake = installFakeHost({
    ...host,
    api_request: (args) => {
      const handler = table.get(keyOf(args));
      if (!handler) throw new Error(`no answer for ${keyOf(args)}`);
      return handler(args.body);
    },
  });
  const apiCalls = () => fake.callsOf('api_request');
  return {
    host: fake,
    route: (key, handler) => table.set(key, handler),
    requests: () => apiCalls().map((call) => keyOf(call.args)),
    bodyOf: (key) => apiCalls().filter((call) => keyOf(call.args) === key).at(-1)?.args.body,
  };
}

/** A handler that fails with the server's sentence. */
export function failWith(text: string): RouteHandler {
  return () => {
    throw new Error(text);
  };
}
