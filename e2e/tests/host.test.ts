// The real velmar_desktop window under Xvfb, a private D-Bus session with its
// own keyring, and a CRM server on loopback.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { App, PAGE_ORIGIN, testEnvironment } from '../src/app.ts';
import { startCrmServer, type RunningServer } from '../src/server.ts';
import { Driver } from '../src/webdriver.ts';

const env = testEnvironment();
const appId = process.env.VELMAR_APP_ID ?? 'ru.velmar.desktop';

let server: RunningServer;
const account = () => server.account;
let driver: Driver;
let app: App | undefined;

async function launch(): Promise<App> {
  app = await App.launch(driver, env.binary);
  return app;
}

async function restart(): Promise<App> {
  await app?.quit();
  app = undefined;
  return launch();
}

// Runs a step; on failure keeps a screenshot of the window in test-artifacts/.
async function step(name: string, body: (app: App) => Promise<void>): Promise<void> {
  const current = app ?? (await launch());
  try {
    await body(current);
  } catch (error) {
    if (app) {
      const file = await app
        .saveScreenshot(env.artifactsDir, name)
        .catch((shotError: unknown) => console.error('no screenshot:', shotError));
      if (file) console.error(`screenshot: ${file}`);
    }
    throw error;
  }
}

const run = promisify(execFile);

// Real key presses (XTEST) into the focused main window.
async function pressKeys(...keys: string[]): Promise<void> {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Velmar$']);
  await run('xdotool', ['windowfocus', '--sync', stdout.trim().split('\n')[0]]);
  for (const key of keys) {
    if (key.startsWith('type:')) await run('xdotool', ['type', '--delay', '20', key.slice(5)]);
    else await run('xdotool', ['key', key]);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function findWindow(title: string): Promise<string> {
  const found = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).catch(
    () => ({ stdout: '' }),
  );
  return found.stdout.trim().split('\n')[0];
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Answers a native file dialog as a user would: types the path into its
// location field and presses Enter (again, should a key press get lost).
async function answerFileDialog(title: string, path: string, open: boolean): Promise<void> {
  for (let attempt = 0; attempt < 3; attempt++) {
    let window = '';
    for (let wait = 0; wait < 50 && !window; wait++) {
      window = await findWindow(title);
      if (!window) await pause(100);
    }
    if (!window) {
      assert.ok(attempt > 0, `the dialog "${title}" did not open`);
      return;
    }
    await run('xdotool', ['windowfocus', '--sync', window]);
    await pause(300);
    if (open) await run('xdotool', ['key', 'ctrl+l']);  // the location field
    await pause(200);
    await run('xdotool', ['key', 'ctrl+a']);
    await run('xdotool', ['type', '--delay', '30', path]);
    await pause(300);
    await run('xdotool', ['key', 'Return']);
    for (let wait = 0; wait < 20; wait++) {
      await pause(100);
      if (!(await findWindow(title))) return;
    }
  }
  assert.fail(`the dialog "${title}" did not take ${path}`);
}

async function storedSignIn(): Promise<boolean> {
  // Only whether the item exists; its secret is never shown.
  try {
    const { stdout } = await run('secret-tool', [
      'lookup', 'service', appId, 'account', 'tokens',
    ]);
    return stdout.length > 0;
  } catch {
    return false;
  }
}

describe('velmar_desktop in its window', { concurrency: false }, () => {
  before(async () => {
    server = await startCrmServer(env.baseUrl);
    driver = await Driver.start();
  });

  after(async () => {
    await app?.quit().catch(() => undefined);
    await driver?.stop();
    await server?.stop();
  });

  test('the page loads from the private scheme with a JavaScript module', () =>
    step('page-loads', async (app) => {
      assert.equal(await app.session.url(), `${PAGE_ORIGIN}/`);
      const page = await app.session.executeAsync<{
        title: string;
        lang: string;
        mounted: number;
        scriptType: string | null;
      }>(`const done = arguments[0];
          const script = document.querySelector('script[type="module"]');
          fetch(script.src).then((r) => done({
            title: document.title,
            lang: document.documentElement.lang,
            mounted: document.getElementById('app').childElementCount,
            scriptType: r.headers.get('content-type'),
          }));`);
      assert.equal(page.title, 'Velmar');
      assert.equal(page.lang, 'ru');
      assert.ok(page.mounted > 0, 'the page mounted into #app');
      assert.match(page.scriptType ?? '', /^text\/javascript/);
    }));

  test('the window opens at 1200×800 and never gets smaller than 900×600', () =>
    step('window-size', async (app) => {
      const start = await app.session.windowRect();
      assert.deepEqual([start.width, start.height], [1200, 800]);
      const shrunk = await app.session.setWindowRect({ width: 500, height: 400 });
      assert.deepEqual([shrunk.width, shrunk.height], [900, 600]);
      const grown = await app.session.setWindowRect({ width: 1300, height: 900 });
      assert.deepEqual([grown.width, grown.height], [1300, 900]);
    }));

  test('copy, paste, select all, undo and redo work in a field', () =>
    step('edit-keys', async (app) => {
      await app.session.execute(`
        const field = document.createElement('input');
        field.id = 'edit-keys';
        field.style.cssText = 'position:fixed;top:0;left:0;z-index:99999';
        document.body.append(field);
        field.focus();`);
      const value = () => app.session.execute<string>(`return document.getElementById('edit-keys').value;`);
      await pressKeys('type:abc', 'ctrl+a', 'ctrl+c', 'End', 'ctrl+v');
      assert.equal(await value(), 'abcabc');
      await pressKeys('ctrl+z');
      assert.equal(await value(), 'abc');
      await pressKeys('ctrl+shift+z');
      assert.equal(await value(), 'abcabc');
      await app.session.execute(`document.getElementById('edit-keys').remove();`);
    }));

  test('sign-in: a wrong password is refused, the right one signs in', () =>
    step('sign-in', async (app) => {
      assert.equal(await app.value('auth_status'), false);
      assert.deepEqual(await app.invoke('login', { email: account().email, password: 'wrong' }), {
        ok: false,
        error: 'Неверный email или пароль.',
      });
      assert.equal(await app.value('auth_status'), false);
      assert.equal(await app.value('login', account()), null);
      assert.equal(await app.value('auth_status'), true);
    }));

  test('api_request: answers, body order kept, the server refusal as a sentence', () =>
    step('api-request', async (app) => {
      const me = (await app.value('api_request', {
        method: 'GET',
        path: '/api/v1/profile',
        body: null,
      })) as { email: string };
      assert.equal(me.email, account().email);
      if (server.echoPath) {
        assert.deepEqual(
          await app.value('api_request', {
            method: 'POST',
            path: server.echoPath,
            body: { zeta: 1, alpha: 'Б', mid: [true, null] },
          }),
          { method: 'POST', raw: '{"zeta":1,"alpha":"Б","mid":[true,null]}' },
        );
      }
      assert.deepEqual(
        await app.invoke('api_request', { method: 'GET', path: '/api/v1/objects/999' }),
        { ok: false, error: 'Объект не найден' },
      );
      assert.deepEqual(await app.invoke('api_request', { method: 'GET' }), {
        ok: false,
        error: 'api_request: нет аргумента «path»',
      });
    }));

  test('open_url refuses a scheme other than mailto, tel, http and https', () =>
    step('open-url', async (app) => {
      for (const url of ['file:///etc/passwd', 'javascript:alert(1)']) {
        assert.deepEqual(await app.invoke('plugin:opener|open_url', { url }), {
          ok: false,
          error: `plugin:opener|open_url: адрес «${url}» не разрешён: открываются только mailto:, tel:, http: и https:`,
        });
      }
    }));

  test('links: new-window links open outside through open_url, the page stays put', () =>
    step('links', async (app) => {
      const before = await app.session.url();
      // Records what reaches the bridge, then adds the links to click.
      await app.session.execute(`
        const handler = window.webkit.messageHandlers.velmar;
        const post = handler.postMessage.bind(handler);
        window.__sent = [];
        handler.postMessage = (text) => { window.__sent.push(JSON.parse(text)); return post(text); };
        for (const [id, href, target] of [
          ['blank-https', 'https://example.invalid/help', '_blank'],
          ['blank-file', 'file:///etc/passwd', '_blank'],
          ['same-https', 'https://example.invalid/away', ''],
        ]) {
          const link = document.createElement('a');
          Object.assign(link, { id, href, target, textContent: id });
          link.style.cssText = 'position:fixed;top:' + (10 + 30 * document.links.length) + 'px;left:10px;z-index:99999';
          document.body.append(link);
        }`);
      for (const id of ['blank-https', 'blank-file', 'same-https']) {
        await app.session.click(await app.session.findCss(`#${id}`));
      }
      await new Promise((resolve) => setTimeout(resolve, 300));
      const sent = await app.session.execute<{ cmd: string; args: { url: string } }[]>(
        'return window.__sent;',
      );
      assert.deepEqual(
        sent.map((call) => [call.cmd, call.args.url]),
        [['plugin:opener|open_url', 'https://example.invalid/help']],
      );
      assert.equal(await app.session.url(), before);
    }));

  test('files: only what the native dialogs returned is uploaded, written and opened', () =>
    step('files', async (app) => {
      const files = server.files;
      if (!files) return;
      const dir = await mkdtemp(join(tmpdir(), 'velmar-e2e-'));
      const photo = join(dir, 'photo.jpg');
      const pdf = join(dir, 'object-7.pdf');
      await writeFile(photo, 'jpeg-bytes');
      const upload = { path: files.uploadPath, filePath: photo, field: 'file' };
      assert.deepEqual(await app.invoke('api_upload', upload), {
        ok: false,
        error: `api_upload: файл «${photo}» не был выбран в окне открытия файла`,
      });

      const opened = app.invoke('plugin:dialog|open', {
        options: { multiple: false, filters: [{ name: 'Изображения', extensions: ['jpg'] }] },
      });
      await answerFileDialog('Открыть файл', photo, true);
      assert.deepEqual(await opened, { ok: true, value: photo });
      assert.deepEqual(await app.value('api_upload', upload), { name: 'photo.jpg', field: 'file' });

      const download = { path: files.downloadPath, savePath: pdf };
      assert.equal((await app.invoke('api_download', download)).ok, false);
      const saved = app.invoke('plugin:dialog|save', {
        options: { defaultPath: 'object-7.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] },
      });
      await answerFileDialog('Сохранить файл', pdf, false);
      assert.deepEqual(await saved, { ok: true, value: pdf });
      assert.equal(await app.value('api_download', download), null);
      assert.equal(await readFile(pdf, 'utf8'), '%PDF-stub');

      // Only the downloaded file may be handed to its application (there may
      // be none here, which is an error of another kind).
      const refusal =
        'plugin:opener|open_path: открыть можно только файл, сохранённый программой в этом сеансе';
      assert.deepEqual(await app.invoke('plugin:opener|open_path', { path: photo }), {
        ok: false,
        error: refusal,
      });
      const openPdf = await app.invoke('plugin:opener|open_path', { path: pdf });
      assert.ok(openPdf.ok || openPdf.error !== refusal, JSON.stringify(openPdf));
    }));

  test('a restart keeps the session and the local storage', () =>
    step('restart', async (current) => {
      await current.session.execute(`localStorage.setItem('velmar_clientview', '1');`);
      assert.ok(await storedSignIn(), 'the token pair is in the Secret Service');
      const next = await restart();
      assert.equal(await next.value('auth_status'), true);
      assert.equal(
        await next.session.execute(`return localStorage.getItem('velmar_clientview');`),
        '1',
      );
      const me = (await next.value('api_request', { method: 'GET', path: '/api/v1/profile' })) as {
        email: string;
      };
      assert.equal(me.email, account().email);
    }));

  test('logout ends the session for this run and the next', () =>
    step('logout', async (current) => {
      assert.equal(await current.value('logout'), null);
      assert.equal(await current.value('auth_status'), false);
      assert.equal(await storedSignIn(), false);
      const next = await restart();
      assert.equal(await next.value('auth_status'), false);
    }));
});
