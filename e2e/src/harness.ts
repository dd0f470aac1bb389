// One harness for every screen's end-to-end tests. A test file calls
// `endToEnd()` once at its top; the harness then starts the demo CRM server and
// the real velmar_desktop window for the file, starts each file signed out with
// fresh data, and keeps a screenshot of the window when a test fails.
import { execFile } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { basename, join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { App, testEnvironment, type TestEnvironment } from './app.ts';
import { DEMO_ACCOUNT, DemoServer } from './demo-server.ts';
import { Page } from './page.ts';
import { Driver } from './webdriver.ts';

const run = promisify(execFile);

export const APP_ID = process.env.VELMAR_APP_ID ?? 'ru.velmar.desktop';

/** Whether the token pair is in the Secret Service; its secret is never read out. */
export async function storedSignIn(): Promise<boolean> {
  try {
    const { stdout } = await run('secret-tool', ['lookup', 'service', APP_ID, 'account', 'tokens']);
    return stdout.length > 0;
  } catch {
    return false;
  }
}

async function forgetStoredSignIn(): Promise<void> {
  // Fails when there is nothing to clear; either way nothing is stored after.
  await run('secret-tool', ['clear', 'service', APP_ID, 'account', 'tokens']).catch(() => undefined);
}

export class Harness {
  readonly env: TestEnvironment = testEnvironment();
  private demo?: DemoServer;
  private driver?: Driver;
  private current?: App;
  private readonly fileName: string;

  constructor(testFile: string) {
    this.fileName = basename(testFile).replace(/\.test\.ts$/, '');
  }

  get server(): DemoServer {
    if (!this.demo) throw new Error('the harness has not started');
    return this.demo;
  }

  get app(): App {
    if (!this.current) throw new Error('the app is not running');
    return this.current;
  }

  get page(): Page {
    return new Page(this.app.session);
  }

  /** Where the driver and the program write what they print. */
  get outputFile(): string {
    return join(this.env.artifactsDir, `${this.fileName}-program-output.log`);
  }

  get account(): { email: string; password: string } {
    return DEMO_ACCOUNT;
  }

  async start(): Promise<void> {
    // A test process stopped from outside (a timeout, Ctrl+C) takes its servers
    // with it: left behind they would hold the port and the runner's output.
    const killChildren = () => {
      this.driver?.kill();
      this.demo?.kill();
    };
    process.once('exit', killChildren);
    for (const signal of ['SIGINT', 'SIGTERM'] as const) {
      process.once(signal, () => {
        killChildren();
        process.exit(1);
      });
    }
    this.demo = await DemoServer.start(this.env.baseUrl);
    await this.demo.reset({ sessions: true });
    await mkdir(this.env.artifactsDir, { recursive: true });
    this.driver = await Driver.start(this.outputFile);
    // A file starts signed out and with empty local storage, whatever the last file left.
    await forgetStoredSignIn();
    await this.launch();
    // Desktop notifications off: their checks in the background would mix
    // with the requests a test counts. The notification tests switch them on.
    await this.app.session.execute(
      "localStorage.clear(); localStorage.setItem('velmar_notifications', 'off');",
    );
    await this.restart();
  }

  async stop(): Promise<void> {
    await this.current?.quit().catch(() => undefined);
    this.current = undefined;
    await this.driver?.stop();
    await this.demo?.stop();
  }

  private async launch(args: string[] = []): Promise<void> {
    if (!this.driver) throw new Error('the harness has not started');
    this.current = await App.launch(this.driver, this.env.binary, args);
  }

  /** Closes the window; the program ends with it. `restart()` opens it again. */
  async close(): Promise<void> {
    await this.current?.quit();
    this.current = undefined;
  }

  /** Closes the window (the program ends with it) and opens the program again. */
  async restart(): Promise<void> {
    await this.close();
    await this.launch();
  }

  /** Closes the window and starts the program again with these arguments after its options. */
  async restartWith(args: string[]): Promise<void> {
    await this.close();
    await this.launch(args);
  }

  /** Signs in through the sign-in screen and waits for the application frame. */
  async signIn(account = DEMO_ACCOUNT): Promise<void> {
    const page = this.page;
    await page.type('#email', account.email);
    await page.type('#pwd', account.password);
    await page.click({ css: 'button[type="submit"]', text: 'Войти' });
    await page.find('aside.sidebar', 15000);
  }

  async signOut(): Promise<void> {
    await this.page.click({ css: '.sidebar-foot .navlink', text: 'Выйти' });
    await this.page.find('#email');
  }

  /** Saves a picture of the window to test-artifacts/<name>.png. */
  screenshot(name: string): Promise<string> {
    return this.app.saveScreenshot(this.env.artifactsDir, name);
  }

  /** A test of this file; a failure keeps a screenshot named after the file and the test. */
  test(name: string, body: (page: Page) => Promise<void>): void {
    test(name, async () => {
      try {
        await body(this.page);
      } catch (error) {
        if (this.current) {
          const shot = `failed-${this.fileName}-${name}`;
          const file = await this.screenshot(shot).catch((shotError: unknown) => {
            console.error('no screenshot:', shotError);
          });
          if (file) console.error(`screenshot: ${file}`);
        }
        throw error;
      }
    });
  }
}

/** Sets the harness up for the calling test file; pass `import.meta.url`. */
export function endToEnd(testFile: string): Harness {
  const harness = new Harness(testFile);
  before(() => harness.start());
  after(() => harness.stop());
  return harness;
}
