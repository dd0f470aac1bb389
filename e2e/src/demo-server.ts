// The demo CRM server of this repository, started on the loopback port the
// build's base URL names, with its test controls on a free port beside it.
import { spawn, type ChildProcess } from 'node:child_process';
import { connect } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const DEMO_ACCOUNT = { email: 'demo@velmar.ru', password: 'demo1234' };

const DEMO_SERVER_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'demo-server');

/** One request as the demo server logged it (secrets masked by the server). */
export interface LoggedRequest {
  seq: number;
  method: string;
  /** Path and query exactly as received. */
  url: string;
  path: string;
  query: [string, string][];
  bearer: boolean;
  body: unknown;
  /** null until answered; 499 when the client closed the connection first. */
  status: number | null;
}

/** A broken answer the server plays instead of the real one (see the demo server's faults.ts). */
export interface FaultRule {
  kind: 'reset' | 'stall' | 'html' | 'not-json' | 'huge' | 'drip' | 'hold';
  count?: number;
  status?: number;
  bytes?: number;
  everyMs?: number;
  method?: string;
  path?: string;
  pathPrefix?: string;
}

export interface FailureRule {
  count?: number;
  status?: number;
  body?: unknown;
  method?: string;
  path?: string;
  pathPrefix?: string;
}

function portAnswers(host: string, port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(port, host);
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

/** The loopback host and port of an http base URL; anything else is refused. */
export function loopbackAddress(baseUrl: string): { host: string; port: number } {
  const url = new URL(baseUrl);
  if (url.protocol !== 'http:' || !['127.0.0.1', 'localhost'].includes(url.hostname)) {
    throw new Error(`end-to-end tests need a loopback http base URL, not ${baseUrl}`);
  }
  return { host: '127.0.0.1', port: Number(url.port || 80) };
}

/** Resolves with the first line the child prints, or rejects when it exits first. */
function firstLine(child: ChildProcess): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = '';
    const onData = (chunk: Buffer) => {
      text += chunk.toString('utf8');
      const end = text.indexOf('\n');
      if (end >= 0) {
        child.stdout?.off('data', onData);
        child.stdout?.resume(); // keep draining, the server may print more
        resolve(text.slice(0, end));
      }
    };
    child.stdout?.on('data', onData);
    child.once('exit', (code) => reject(new Error(`the demo server exited (${code}) before it listened`)));
  });
}

export class DemoServer {
  private constructor(
    private readonly child: ChildProcess,
    /** Where the app's requests go, e.g. http://127.0.0.1:8787. */
    readonly origin: string,
    private readonly control: string,
    /** Everything the server printed so far. */
    readonly output: () => string,
  ) {}

  static async start(baseUrl: string): Promise<DemoServer> {
    const { host, port } = loopbackAddress(baseUrl);
    // The server of a suite that just ended may still be closing: give it a moment.
    for (let waited = 0; await portAnswers(host, port); waited += 200) {
      if (waited >= 30000) {
        throw new Error(`${host}:${port} is already in use; stop whatever listens there`);
      }
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    const child = spawn(
      process.execPath,
      ['--import', 'tsx', 'src/main.ts', '--port', String(port), '--control-port', '0', '--quiet'],
      { cwd: DEMO_SERVER_DIR, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    // Kept for the leak test, and passed on as before.
    let output = '';
    child.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString('utf8')));
    child.stderr?.on('data', (chunk: Buffer) => {
      output += chunk.toString('utf8');
      process.stderr.write(chunk);
    });
    let line: string;
    try {
      line = await firstLine(child);
    } catch (error) {
      child.kill('SIGTERM');
      throw error;
    }
    const control = /test controls on (http:\/\/127\.0\.0\.1:\d+)/.exec(line)?.[1];
    if (!control) {
      child.kill('SIGTERM');
      throw new Error(`unexpected first line of the demo server: ${line}`);
    }
    return new DemoServer(child, `http://${host}:${port}`, control, () => output);
  }

  /** Ends the server at once, for a test process that is going away itself. */
  kill(): void {
    this.child.kill('SIGTERM');
  }

  async stop(): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGTERM');
    await exited;
  }

  private async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.control}${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const value = (await response.json()) as T;
    if (!response.ok) throw new Error(`demo server control ${method} ${path}: ${JSON.stringify(value)}`);
    return value;
  }

  /** Data back to the seed; log, failures and latency cleared; with `sessions` every token revoked. */
  async reset(options: { sessions?: boolean } = {}): Promise<void> {
    await this.call('POST', '/control/reset', options);
  }

  /** Requests received after `since` (a log sequence number), optionally under a path prefix. */
  log(options: { since?: number; path?: string } = {}): Promise<LoggedRequest[]> {
    const query = new URLSearchParams({ since: String(options.since ?? 0) });
    if (options.path) query.set('path', options.path);
    return this.call('GET', `/control/log?${query}`);
  }

  /** The sequence number of the last request logged: pass it as `since` to see only what follows. */
  async mark(): Promise<number> {
    const entries = await this.log();
    return entries.at(-1)?.seq ?? 0;
  }

  async failNext(rule: FailureRule = {}): Promise<void> {
    await this.call('POST', '/control/fail', rule);
  }

  async fault(rule: FaultRule): Promise<void> {
    await this.call('POST', '/control/fault', rule);
  }

  /** Every access and refresh token the server handed out since it started. */
  issuedTokens(): Promise<string[]> {
    return this.call('GET', '/control/issued-tokens');
  }

  async clearFailures(): Promise<void> {
    await this.call('DELETE', '/control/fail');
  }

  async latency(ms: number, match: { path?: string; pathPrefix?: string } = {}): Promise<void> {
    await this.call('POST', '/control/latency', { ms, ...match });
  }

  /** Request bodies (of the matching requests) are read no faster than this: a slow upload; 0 turns it off. */
  async bodyRate(bytesPerSecond: number, match: { path?: string; pathPrefix?: string } = {}): Promise<void> {
    await this.call('POST', '/control/body-rate', { bytesPerSecond, ...match });
  }

  /** Benchmark only: the deals list becomes `count` deals over the seeded objects (a reset puts the seed back). */
  async benchDeals(count: number): Promise<void> {
    await this.call('POST', '/control/bench-deals', { count });
  }

  /** A new lead assigned to the demo user; its id. */
  async addDemoLead(contactName: string): Promise<number> {
    const { id } = await this.call<{ id: number }>('POST', '/control/news/lead', { contactName });
    return id;
  }

  /** A task of the demo user due in `inMinutes` minutes; its id. */
  async addDueTask(title: string, inMinutes: number): Promise<number> {
    const { id } = await this.call<{ id: number }>('POST', '/control/news/task', { title, inMinutes });
    return id;
  }

  async expireAccessTokens(): Promise<void> {
    await this.call('POST', '/control/expire-access-tokens');
  }

  async revokeSessions(): Promise<void> {
    await this.call('POST', '/control/revoke-sessions');
  }

  /** Closes the API port (connections refused) or opens it again; data and sessions stay. */
  async offline(offline: boolean): Promise<void> {
    await this.call('POST', '/control/offline', { offline });
  }

  async accessTtl(seconds: number): Promise<void> {
    await this.call('POST', '/control/access-ttl', { seconds });
  }

  /** Sets the agency's subscription; null removes it. */
  async subscription(
    value: { planCode?: string; status?: string; currentPeriodEnd?: string | null; trialEndsAt?: string | null } | null,
  ): Promise<void> {
    await this.call('POST', '/control/subscription', value ?? { none: true });
  }
}
