// A small W3C WebDriver client over fetch, enough to drive WebKitWebDriver.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';

export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(`${code}: ${message}`);
  }
}

interface WireReply {
  value: unknown;
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function send(
  url: string,
  method: string,
  body?: unknown,
  signal?: AbortSignal,
): Promise<unknown> {
  const response = await fetch(url, {
    method,
    signal,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = (await response.json()) as WireReply;
  if (!response.ok) {
    const failure = reply.value as { error?: string; message?: string };
    throw new WebDriverError(failure.error ?? String(response.status), failure.message ?? '');
  }
  return reply.value;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A running WebKitWebDriver on a free loopback port. */
export class Driver {
  private constructor(
    readonly url: string,
    private readonly process: ChildProcess,
  ) {}

  static async start(executable = 'WebKitWebDriver'): Promise<Driver> {
    const port = await freePort();
    const child = spawn(executable, [`--port=${port}`], { stdio: 'ignore' });
    const url = `http://127.0.0.1:${port}`;
    for (let attempt = 0; attempt < 100; attempt++) {
      if (child.exitCode !== null) break;
      try {
        const status = (await send(`${url}/status`, 'GET')) as { ready?: boolean };
        if (status.ready) return new Driver(url, child);
      } catch {
        // not listening yet
      }
      await sleep(100);
    }
    child.kill();
    throw new Error(`${executable} did not start`);
  }

  async stop(): Promise<void> {
    if (this.process.exitCode !== null) return;
    const exited = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.kill('SIGTERM');
    await exited;
  }
}

export interface WindowRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** One WebDriver session: WebKitWebDriver starts the browser binary for it. */
export class Session {
  private constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  static async create(driver: Driver, capabilities: Record<string, unknown>): Promise<Session> {
    const value = (await send(`${driver.url}/session`, 'POST', {
      capabilities: { alwaysMatch: capabilities },
    })) as { sessionId: string };
    return new Session(`${driver.url}/session/${value.sessionId}`, value.sessionId);
  }

  async url(): Promise<string> {
    return (await send(`${this.base}/url`, 'GET')) as string;
  }

  async execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return (await send(`${this.base}/execute/sync`, 'POST', { script, args })) as T;
  }

  /** The script's last argument is the callback that finishes it. */
  async executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return (await send(`${this.base}/execute/async`, 'POST', { script, args })) as T;
  }

  /** The first element matching a CSS selector; its WebDriver reference. */
  async findCss(selector: string): Promise<string> {
    const found = (await send(`${this.base}/element`, 'POST', {
      using: 'css selector',
      value: selector,
    })) as Record<string, string>;
    return Object.values(found)[0];
  }

  async click(element: string): Promise<void> {
    await send(`${this.base}/element/${element}/click`, 'POST', {});
  }

  async windowRect(): Promise<WindowRect> {
    return (await send(`${this.base}/window/rect`, 'GET')) as WindowRect;
  }

  async setWindowRect(rect: Partial<WindowRect>): Promise<WindowRect> {
    return (await send(`${this.base}/window/rect`, 'POST', rect)) as WindowRect;
  }

  async screenshot(): Promise<Buffer> {
    const shot = await send(`${this.base}/screenshot`, 'GET', undefined, AbortSignal.timeout(15000));
    return Buffer.from(shot as string, 'base64');
  }

  async close(): Promise<void> {
    await send(this.base, 'DELETE');
  }
}
