// The host itself in the real window under Xvfb, with a private D-Bus session
// and its own keyring, against the demo CRM server: the page, the window, and
// the bridge commands called exactly as the page calls them.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { PAGE_ORIGIN } from '../src/app.ts';
import { answerFileDialog, OPEN_DIALOG, pressKeys, SAVE_DIALOG } from '../src/desktop-input.ts';
import { endToEnd, storedSignIn } from '../src/harness.ts';
import { recordExternalOpens } from '../src/opener.ts';
import { scratchFolder } from '../src/scratch.ts';
import { webProcessesOf } from '../src/web-process.ts';

// Before the harness starts the app, so the app inherits the stand-in browser.
const browser = await recordExternalOpens();
const e2e = endToEnd(import.meta.url);
const account = () => e2e.account;

e2e.test('the page loads from the private scheme with a JavaScript module', async () => {
  const app = e2e.app;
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
});

e2e.test('the window opens at 1200×800 and never gets smaller than 900×600', async () => {
  const session = e2e.app.session;
  const start = await session.windowRect();
  assert.deepEqual([start.width, start.height], [1200, 800]);
  const shrunk = await session.setWindowRect({ width: 500, height: 400 });
  assert.deepEqual([shrunk.width, shrunk.height], [900, 600]);
  const grown = await session.setWindowRect({ width: 1200, height: 800 });
  assert.deepEqual([grown.width, grown.height], [1200, 800]);
});

e2e.test('copy, paste, select all, undo and redo work in a field', async () => {
  const session = e2e.app.session;
  await session.execute(`
    const field = document.createElement('input');
    field.id = 'edit-keys';
    field.style.cssText = 'position:fixed;top:0;left:0;z-index:99999';
    document.body.append(field);
    field.focus();`);
  const value = () => session.execute<string>(`return document.getElementById('edit-keys').value;`);
  await pressKeys('type:abc', 'ctrl+a', 'ctrl+c', 'End', 'ctrl+v');
  assert.equal(await value(), 'abcabc');
  await pressKeys('ctrl+z');
  assert.equal(await value(), 'abc');
  await pressKeys('ctrl+shift+z');
  assert.equal(await value(), 'abcabc');
  await session.execute(`document.getElementById('edit-keys').remove();`);
});

e2e.test('sign-in: a wrong password is refused, the right one signs in', async () => {
  const app = e2e.app;
  assert.equal(await app.value('auth_status'), false);
  assert.deepEqual(await app.invoke('login', { email: account().email, password: 'wrong' }), {
    ok: false,
    error: 'Неверный email или пароль.',
  });
  assert.equal(await app.value('auth_status'), false);
  assert.equal(await app.value('login', account()), null);
  assert.equal(await app.value('auth_status'), true);
});

e2e.test('api_request: answers, body order kept, the server refusal as a sentence', async () => {
  const app = e2e.app;
  const me = (await app.value('api_request', {
    method: 'GET',
    path: '/api/v1/profile',
    body: null,
  })) as { email: string };
  assert.equal(me.email, account().email);

  // Members leave in the page's order, not sorted: the server sees "platform" first.
  const since = await e2e.server.mark();
  assert.equal(
    await app.value('api_request', {
      method: 'POST',
      path: '/api/v1/objects/1/publication',
      body: { platform: 'avito', enabled: true },
    }),
    null,
  );
  const [sent] = await e2e.server.log({ since });
  assert.equal(JSON.stringify(sent.body), '{"platform":"avito","enabled":true}');

  assert.deepEqual(
    await app.invoke('api_request', { method: 'GET', path: '/api/v1/objects/999' }),
    { ok: false, error: 'Объект не найден' },
  );
  assert.deepEqual(await app.invoke('api_request', { method: 'GET' }), {
    ok: false,
    error: 'api_request: нет аргумента «path»',
  });
});

e2e.test('open_url refuses a scheme other than mailto, tel, http and https', async () => {
  for (const url of ['file:///etc/passwd', 'javascript:alert(1)']) {
    assert.deepEqual(await e2e.app.invoke('plugin:opener|open_url', { url }), {
      ok: false,
      error: `plugin:opener|open_url: адрес «${url}» не разрешён: открываются только mailto:, tel:, http: и https:`,
    });
  }
});

e2e.test('links: new-window links open outside through open_url, the page stays put', async () => {
  const session = e2e.app.session;
  const before = await session.url();
  const openedBefore = (await browser.list()).length;
  // Records what reaches the bridge, then adds the links to click.
  await session.execute(`
    const handler = window.webkit.messageHandlers.velmar;
    const post = handler.postMessage.bind(handler);
    window.__sent = [];
    window.__clicked = [];
    window.addEventListener('click', (event) => window.__clicked.push(event.target.id), true);
    handler.postMessage = (text) => { window.__sent.push(JSON.parse(text)); return post(text); };
    for (const [id, href, target] of [
      ['blank-https', 'https://example.invalid/help', '_blank'],
      ['blank-file', 'file:///etc/passwd', '_blank'],
      ['same-https', 'https://example.invalid/away', ''],
      ['blank-last', 'https://example.invalid/last', '_blank'],
    ]) {
      const link = document.createElement('a');
      Object.assign(link, { id, href, target, textContent: id });
      link.style.cssText = 'position:fixed;left:10px;z-index:99999;top:' + (10 + 30 * document.querySelectorAll('a[id]').length) + 'px';
      document.body.append(link);
    }`);
  // The links that must stay inside go first: clicks are handled in order, so
  // once the outgoing one has reached the bridge the others have had their turn.
  // Under Xvfb a WebDriver click now and then never reaches the page at all
  // (seen after xdotool input); such a click is given again. A click that did
  // arrive is never repeated, so what the page did with it is what is checked.
  for (const id of ['blank-file', 'same-https', 'blank-https', 'blank-last']) {
    const link = await session.findCss(`#${id}`);
    assert.ok(link, id);
    for (let attempt = 1; ; attempt++) {
      await session.click(link);
      const arrived = await e2e.page
        .waitUntil(`the click on ${id} to reach the page`, () =>
          session.execute<boolean>(`return window.__clicked.includes(arguments[0]);`, [id]),
          3000,
        )
        .then(() => true, () => false);
      if (arrived) break;
      assert.ok(attempt < 3, `the click on ${id} never reached the page`);
    }
  }
  // The last click's address reaching the browser means every earlier
  // click's opens have been started; once no stand-in browser runs, each has
  // been written down. A plain link to an outside address opens there too.
  await e2e.page.waitUntil('the last link to reach the browser', async () =>
    (await browser.list()).includes('https://example.invalid/last'),
  );
  await e2e.page.waitUntil('the stand-in browsers to finish', async () => browser.idle());
  const sent = await session.execute<{ cmd: string; args: { url: string } }[]>(
    `const sent = window.__sent;
     document.querySelectorAll('a[id]').forEach((link) => link.remove());
     return sent;`,
  );
  // Calls the page itself made meanwhile are not the links'.
  assert.deepEqual(
    sent.filter((call) => call.cmd === 'plugin:opener|open_url').map((call) => call.args.url),
    ['https://example.invalid/help', 'https://example.invalid/last'],
  );
  // One open per click: the link the page handed over is not opened a
  // second time as a new window. (Separate stand-in browsers may write in
  // either order.)
  assert.deepEqual((await browser.list()).slice(openedBefore).sort(), [
    'https://example.invalid/away',
    'https://example.invalid/help',
    'https://example.invalid/last',
  ]);
  assert.equal(await session.url(), before);
});

e2e.test('files: only what the native dialogs returned is uploaded, written and opened', async () => {
  const app = e2e.app;
  const dir = await scratchFolder('velmar-e2e-');
  const photo = join(dir, 'photo.jpg');
  const pdf = join(dir, 'object-1.pdf');
  await writeFile(photo, 'jpeg-bytes');
  const upload = { path: '/api/v1/objects/1/photos', filePath: photo, field: 'file' };
  assert.deepEqual(await app.invoke('api_upload', upload), {
    ok: false,
    error: `api_upload: файл «${photo}» не был выбран в окне открытия файла`,
  });

  const opened = app.invoke('plugin:dialog|open', {
    options: { multiple: false, filters: [{ name: 'Изображения', extensions: ['jpg'] }] },
  });
  await answerFileDialog(OPEN_DIALOG, photo);
  assert.deepEqual(await opened, { ok: true, value: photo });
  const uploaded = (await app.value('api_upload', upload)) as { fileName: string };
  assert.equal(uploaded.fileName, 'photo.jpg');

  const download = { path: '/api/v1/objects/1/pdf?contact=printer', savePath: pdf };
  assert.equal((await app.invoke('api_download', download)).ok, false);
  const saved = app.invoke('plugin:dialog|save', {
    options: { defaultPath: 'object-1.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] },
  });
  await answerFileDialog(SAVE_DIALOG, pdf);
  assert.deepEqual(await saved, { ok: true, value: pdf });
  assert.equal(await app.value('api_download', download), null);
  assert.match(await readFile(pdf, 'latin1'), /^%PDF-/);

  // Only the downloaded file may be handed to its application (there may be
  // none here, which is an error of another kind).
  const refusal =
    'plugin:opener|open_path: открыть можно только файл, сохранённый программой в этом сеансе';
  assert.deepEqual(await app.invoke('plugin:opener|open_path', { path: photo }), {
    ok: false,
    error: refusal,
  });
  const openPdf = await app.invoke('plugin:opener|open_path', { path: pdf });
  assert.ok(openPdf.ok || openPdf.error !== refusal, JSON.stringify(openPdf));
});

e2e.test('a restart keeps the session and the local storage', async () => {
  await e2e.app.session.execute(`localStorage.setItem('velmar_clientview', '1');`);
  assert.ok(await storedSignIn(), 'the token pair is in the Secret Service');
  await e2e.restart();
  const next = e2e.app;
  assert.equal(await next.value('auth_status'), true);
  assert.equal(await next.session.execute(`return localStorage.getItem('velmar_clientview');`), '1');
  const me = (await next.value('api_request', { method: 'GET', path: '/api/v1/profile' })) as {
    email: string;
  };
  assert.equal(me.email, account().email);
});

e2e.test('logout ends the session for this run and the next', async () => {
  assert.equal(await e2e.app.value('logout'), null);
  assert.equal(await e2e.app.value('auth_status'), false);
  assert.equal(await storedSignIn(), false);
  await e2e.restart();
  assert.equal(await e2e.app.value('auth_status'), false);
});

// Last in this file: the automation session ends with the page's process.
e2e.test('a killed web process: the page loads again, still signed in', async (page) => {
  const binary = process.env.VELMAR_DESKTOP_BINARY ?? '';
  assert.equal(await e2e.app.value('login', account()), null);
  const [killed, ...others] = webProcessesOf(binary);
  assert.ok(killed, 'the window has a web process');
  assert.deepEqual(others, []);
  const since = await e2e.server.mark();
  process.kill(killed.pid, 'SIGKILL');
  // WebDriver ends its session with the crash, so the page is watched from
  // outside: a new web process, and the page's own signed-in requests.
  await page.waitUntil('a new web process', async () =>
    webProcessesOf(binary).some((next) => next.pid !== killed.pid),
  );
  const signedIn = await page.waitUntil(
    'the reloaded page to ask the server for its data',
    async () =>
      (await e2e.server.log({ since })).find(
        (entry) => entry.bearer && entry.status === 200 && !entry.path.startsWith('/api/v1/auth/'),
      ),
    20000,
  );
  assert.ok(signedIn.path.startsWith('/api/v1/'));
  assert.deepEqual(
    (await e2e.server.log({ since })).filter((entry) => entry.path.startsWith('/api/v1/auth/')),
    [],
    'no new sign-in was needed',
  );
  process.kill(killed.program, 'SIGTERM');
});
