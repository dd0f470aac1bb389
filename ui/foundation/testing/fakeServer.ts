// Test double of the CRM server behind the fake host: answers api_request by
// "METHOD path" and records the requests and uploads the page sends. Answers
// can be held back and released in any order, as a slow network delivers them.

import { installFakeHost, type FakeHost, type HostHandler } from './fakeHost';

export type RouteHandler = (body: unknown) => unknown;

/** The answers of held requests, in the order the requests were sent. */
export interface HeldAnswers {
  /** How many answers are waiting. */
  readonly count: number;
  /** Delivers the answer of the `index`-th waiting request (default the oldest) and waits until the page took it. */
  release(index?: number): Promise<void>;
  /** Delivers every waiting answer, oldest first. */
  releaseAll(): Promise<void>;
  /** Delivers answers one by one, each `release(index)` of what is still waiting then. */
  releaseInOrder(indices: readonly number[]): Promise<void>;
}

/**
 * Three loads of a list went out, the first and the last for the same
 * filters: the orders that could land an older answer last, as `releaseInOrder` takes them.
 */
export const THREE_LOADS_ORDERS: readonly (readonly [string, readonly number[]])[] = [
  ['newest first', [2, 0, 0]],
  ['oldest first', [0, 0, 0]],
  ['the middle one last', [0, 1, 0]],
];

export interface FakeServer {
  host: FakeHost;
  /** Replaces or adds the answer of one request, keyed "METHOD path". */
  route(key: string, handler: RouteHandler): void;
  /** The requests sent so far, as "METHOD path". */
  requests(): string[];
  /** The body of the last request with this key. */
  bodyOf(key: string): unknown;
  /**
   * From now on holds the answers of the requests whose key is `key` (or
   * matches it). An answer is made when its request arrives and delivered on release.
   */
  hold(key: string | RegExp): HeldAnswers;
}

interface Waiting {
  matches: (key: string) => boolean;
  gates: (() => void)[];
}

/** Lets the page's promise chains run after an answer was delivered. */
const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function fakeServer(routes: Record<string, RouteHandler>, host: Record<string, HostHandler> = {}): FakeServer {
  const table = new Map(Object.entries(routes));
  const holds: Waiting[] = [];
  const keyOf = (args: Record<string, unknown>) => `${String(args.method)} ${String(args.path)}`;

  function answer(key: string, body: unknown): () => unknown {
    const handler = table.get(key);
    if (!handler) throw new Error(`no answer for ${key}`);
    try {
      const value = handler(body);
      return () => value;
    } catch (err) {
      return () => {
        throw err;
      };
    }
  }

  const fake = installFakeHost({
    ...host,
    api_request: (args) => {
      const key = keyOf(args);
      const made = answer(key, args.body);
      const hold = holds.find((waiting) => waiting.matches(key));
      if (!hold) return made();
      return new Promise<void>((resolve) => hold.gates.push(resolve)).then(made);
    },
  });
  const apiCalls = () => fake.callsOf('api_request');

  function hold(key: string | RegExp): HeldAnswers {
    const waiting: Waiting = {
      matches: typeof key === 'string' ? (k) => k === key : (k) => key.test(k),
      gates: [],
    };
    holds.push(waiting);
    const release = async (index = 0): Promise<void> => {
      const [gate] = waiting.gates.splice(index, 1);
      if (!gate) throw new Error(`no held answer ${index} for ${String(key)}`);
      gate();
      await settle();
    };
    return {
      get count() {
        return waiting.gates.length;
      },
      release,
      releaseAll: async () => {
        while (waiting.gates.length > 0) await release();
      },
      releaseInOrder: async (indices) => {
        for (const index of indices) await release(index);
      },
    };
  }

  return {
    host: fake,
    route: (key, handler) => table.set(key, handler),
    requests: () => apiCalls().map((call) => keyOf(call.args)),
    bodyOf: (key) => apiCalls().filter((call) => keyOf(call.args) === key).at(-1)?.args.body,
    hold,
  };
}

/** A handler that fails with the server's sentence. */
export function failWith(text: string): RouteHandler {
  return () => {
    throw new Error(text);
  };
}
