// Stands in for the host's message handler in tests: records every command the
// page sends (arguments decoded from the JSON text, as the host would read them)
// and answers from a table of handlers.

import { vi } from 'vitest';

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

/** Answers one command: a value becomes the JSON reply; a thrown Error the host's sentence. */
export type HostHandler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface FakeHost {
  calls: HostCall[];
  /** Replaces or adds the handler of one command. */
  on(cmd: string, handler: HostHandler): void;
  /** The calls of one command, in order. */
  callsOf(cmd: string): HostCall[];
}

export function installFakeHost(handlers: Record<string, HostHandler> = {}): FakeHost {
  const table = new Map(Object.entries(handlers));
  const calls: HostCall[] = [];
  const postMessage = vi.fn(async (message: string) => {
    const { cmd, args } = JSON.parse(message) as HostCall;
    calls.push({ cmd, args });
    const handler = table.get(cmd);
    if (!handler) throw new Error(`unknown command ${cmd}`);
    try {
      return JSON.stringify((await handler(args)) ?? null);
    } catch (err) {
      // WebKit rejects the page's promise with the host's text as the reason.
      throw err instanceof Error ? err.message : err;
    }
  });
  window.webkit = { messageHandlers: { velmar: { postMessage } } };
  return {
    calls,
    on: (cmd, handler) => table.set(cmd, handler),
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd),
  };
}

/** A promise with its settle functions, to hold a host answer back. */
export function deferred<T>(): { promise: Promise<T>; resolve: (v: T) => void; reject: (e: unknown) => void } {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Sends an event as the host does, through the page's window. */
export function emitHostEvent(kind: string, detail: unknown): void {
  window.dispatchEvent(new CustomEvent('velmar-host', { detail: { kind, detail } }));
}
