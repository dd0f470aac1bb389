// The host itself in the real window under Xvfb, with a private D-Bus session
// and its own keyring, against the demo CRM server: the page, the window, and
// the bridge commands called exactly as the page calls them.
import assert from 'node:assert/strict';
import { PAGE_ORIGIN } from '../src/app.ts';
import { endToEnd, storedSignIn } from '../src/harness.ts';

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
