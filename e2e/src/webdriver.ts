// A small W3C WebDriver client over fetch, enough to drive WebKitWebDriver.
import { spawn, type ChildProcess } from 'node:child_process';
import { closeSync, openSync } from 'node:fs';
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

  /**
   * Starts the driver; with `outputFile`, what it and the programs it starts
   * print goes there (the leak test reads it), else nowhere.
   */
  static async start(outputFile?: string, executable = 'WebKitWebDriver'): Promise<Driver> {
    const port = await freePort();
    const output = outputFile ? openSync(outputFile, 'w') : 'ignore';
    const child = spawn(executable, [`--port=${port}`], { stdio: ['ignore', output, output] });
    if (typeof output === 'number') closeSync(output);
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

  /** Ends the driver at once, for a test process that is going away itself. */
  kill(): void {
    this.process.kill('SIGTERM');
  }

  async stop(): Promise<void> {
    if (this.process.exitCode !== null) return;
    const exited = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.kill('SIGTERM');
    await exited;
  }
}

/** The W3C wire name of an element reference. */
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

/** A reference to an element of the page, as WebDriver hands it out. */
export interface ElementRef {
  [ELEMENT_KEY]: string;
}

export function isElementRef(value: unknown): value is ElementRef {
  return typeof value === 'object' && value !== null && ELEMENT_KEY in value;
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

  /** The element matching a CSS selector, or null when there is none. */
  async findCss(selector: string): Promise<ElementRef | null> {
    try {
      return (await send(`${this.base}/element`, 'POST', {
        using: 'css selector',
        value: selector,
      })) as ElementRef;
    } catch (error) {
      if (error instanceof WebDriverError && error.code === 'no such element') return null;
      throw error;
    }
  }

  /** A click as the user makes it: scrolled into view, at the element's centre. */
  async click(element: ElementRef): Promise<void> {
    await send(`${this.base}/element/${element[ELEMENT_KEY]}/click`, 'POST', {});
  }

  /** Types text into the element as key presses. */
  async sendKeys(element: ElementRef, text: string): Promise<void> {
    await send(`${this.base}/element/${element[ELEMENT_KEY]}/value`, 'POST', { text });
  }

  async text(element: ElementRef): Promise<string> {
    return (await send(`${this.base}/element/${element[ELEMENT_KEY]}/text`, 'GET')) as string;
  }

  /** The text of an open alert or confirmation, or null when none is open. */
  async alertText(): Promise<string | null> {
    try {
      return (await send(`${this.base}/alert/text`, 'GET')) as string;
    } catch (error) {
      if (error instanceof WebDriverError && error.code === 'no such alert') return null;
      throw error;
    }
  }

  async acceptAlert(): Promise<void> {
    await send(`${this.base}/alert/accept`, 'POST', {});
  }

  async dismissAlert(): Promise<void> {
    await send(`${this.base}/alert/dismiss`, 'POST', {});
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
