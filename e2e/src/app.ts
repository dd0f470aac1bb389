// The app under test: launched by WebKitWebDriver with "--automation",
// its page driven through the same bridge the page itself uses.
import { existsSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { Driver, Session } from './webdriver.ts';

export interface TestEnvironment {
  binary: string;
  baseUrl: string;
  artifactsDir: string;
}

export function testEnvironment(): TestEnvironment {
  const binary = process.env.VELMAR_DESKTOP_BINARY;
  const baseUrl = process.env.VELMAR_BASE_URL;
  if (!binary || !baseUrl) {
    throw new Error('set VELMAR_DESKTOP_BINARY and VELMAR_BASE_URL (CTest does)');
  }
  // Without a binary WebKitWebDriver would quietly start its default browser.
  if (!existsSync(binary)) throw new Error(`no such program: ${binary}`);
  return {
    binary,
    baseUrl,
    artifactsDir: process.env.VELMAR_ARTIFACTS_DIR ?? join(process.cwd(), 'test-artifacts'),
  };
}

export type InvokeResult = { ok: true; value: unknown } | { ok: false; error: string };

export const PAGE_ORIGIN = 'velmar://app';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export class App {
  private constructor(readonly session: Session) {}

  /** `args` follow "--automation" on the program's command line (links into it). */
  static async launch(driver: Driver, binary: string, args: string[] = []): Promise<App> {
    const session = await Session.create(driver, {
      'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
    });
    const app = new App(session);
    await app.waitForPage();
    return app;
  }

  /** Waits until the page of the private scheme has loaded. */
  async waitForPage(timeoutMs = 15000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const state = await this.session.execute<{ href: string; ready: string }>(
        'return { href: location.href, ready: document.readyState };',
      );
      if (state.href.startsWith(`${PAGE_ORIGIN}/`) && state.ready === 'complete') return;
      if (Date.now() > deadline) throw new Error(`page not loaded: ${JSON.stringify(state)}`);
      await sleep(100);
    }
  }

  /** Calls a host command exactly as the page does; JSON text both ways. */
  invoke(cmd: string, args: Record<string, unknown> = {}): Promise<InvokeResult> {
    return this.session.executeAsync<InvokeResult>(
      `const [cmd, args, done] = arguments;
       window.webkit.messageHandlers.velmar
         .postMessage(JSON.stringify({ cmd, args }))
         .then((reply) => done({ ok: true, value: JSON.parse(reply) }),
               (e) => done({ ok: false, error: e instanceof Error ? e.message : String(e) }));`,
      [cmd, args],
    );
  }

  async value(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    const result = await this.invoke(cmd, args);
    if (!result.ok) throw new Error(`${cmd} failed: ${result.error}`);
    return result.value;
  }

  /** Closes the window; the process ends with it. */
  async quit(): Promise<void> {
    await this.session.close();
  }

  async saveScreenshot(dir: string, name: string): Promise<string> {
    await mkdir(dir, { recursive: true });
    const file = join(dir, `${name.replace(/[^\w.-]+/g, '_')}.png`);
    // The engine answers a screenshot after its next frame; without
    // compositing (Xvfb) a still page draws none, so keep one pixel changing.
    await this.session.execute(`
      const dot = document.createElement('div');
      dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none';
      document.documentElement.append(dot);
      let on = false;
      const timer = setInterval(() => {
        on = !on;
        dot.style.background = on ? 'rgba(0,0,0,0.01)' : 'transparent';
      }, 50);
      setTimeout(() => { clearInterval(timer); dot.remove(); }, 20000);`);
    // A secret the page shows on purpose (a temporary password) stays out of
    // the picture: artifacts are kept and shared, secrets are not.
    await this.session.execute(`
      for (const el of document.querySelectorAll('[data-secret]')) el.style.visibility = 'hidden';`);
    try {
      await writeFile(file, await this.session.screenshot());
    } finally {
      await this.session.execute(`
        for (const el of document.querySelectorAll('[data-secret]')) el.style.visibility = '';`);
    }
    return file;
  }
}
