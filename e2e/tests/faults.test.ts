// The real window against a CRM server that misbehaves: a reset midway, a
// stall past the no-progress limit, an HTML error page, a 200 that is not
// JSON, a 50 MB answer and a slow drip. Each ends as the page's contract
// says (one sentence in the error line, or the answer), the window keeps
// answering meanwhile, and the next request works. Then a storm of parallel
// requests on an expired token, and bad messages straight to the bridge.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import type { FaultRule } from '../src/demo-server.ts';
import { endToEnd } from '../src/harness.ts';
import type { Page } from '../src/page.ts';

const e2e = endToEnd(import.meta.url);

const OBJECTS = '/api/v1/objects';
const OBJECTS_LINK = { css: 'nav .navlink', text: 'Объекты' };
const DASHBOARD_LINK = { css: 'nav .navlink', text: 'Дашборд' };
// The client's no-progress limit is 30 s; the stall test waits it out.
const STALL_MS = 45000;

/**
 * A bridge round trip measured inside the page: the host's main thread must
 * answer at once. The best of three, so a machine busy with other work is
 * not taken for a window that hangs (a blocked main thread delays all three).
 */
async function bridgeRoundTripMs(): Promise<number> {
  return e2e.app.session.executeAsync<number>(
    `const done = arguments[0];
     const once = () => {
       const started = performance.now();
       return window.webkit.messageHandlers.velmar.postMessage(JSON.stringify({ cmd: 'auth_status' }))
         .then(() => performance.now() - started, () => Infinity);
     };
     const pause = () => new Promise((resolve) => setTimeout(resolve, 30));
     (async () => {
       let best = Infinity;
       for (let i = 0; i < 3; i++) { best = Math.min(best, await once()); await pause(); }
       done(best === Infinity ? -1 : best);
     })();`,
  );
}

async function openObjectsWith(page: Page, fault: FaultRule): Promise<void> {
  await page.click(DASHBOARD_LINK);
  await page.waitForHash('#/dashboard');
  await e2e.server.fault({ path: OBJECTS, method: 'GET', ...fault });
  await page.click(OBJECTS_LINK);
  await page.waitForHash('#/objects');
}

/** The list answers again, with rows and no error. */
async function nextRequestWorks(page: Page): Promise<void> {
  await page.click(DASHBOARD_LINK);
  await page.waitForHash('#/dashboard');
  await page.click(OBJECTS_LINK);
  await page.find('table tbody tr.clickable', 15000);
  assert.equal(await page.query('.error'), null);
}

e2e.test('signs in', async () => {
  await e2e.signIn();
});

const failures: Array<{ name: string; fault: FaultRule; sentence: RegExp; waitMs?: number }> = [
  { name: 'a reset midway through the body', fault: { kind: 'reset' }, sentence: /^сеть: / },
  {
    name: 'a stall past the no-progress limit',
    fault: { kind: 'stall' },
    sentence: /^сеть: Operation too slow/,
    waitMs: STALL_MS,
  },
  {
    name: 'a 502 with an HTML body',
    fault: { kind: 'html', status: 502 },
    // The raw body is the sentence when it carries no message of the server's.
    sentence: /^<html><head><title>Bad Gateway<\/title>/,
  },
];

for (const { name, fault, sentence, waitMs } of failures) {
  e2e.test(`${name} ends as one sentence in the error line`, async (page) => {
    await openObjectsWith(page, fault);
    const roundTrip = await bridgeRoundTripMs();
    assert.ok(roundTrip >= 0 && roundTrip < 200, `bridge round trip ${roundTrip} ms during the fault`);
    await page.find('.error', waitMs ?? 15000);
    const text = await page.textOf('.error');
    assert.match(text, sentence);
    assert.ok(!text.includes('\n'), 'one line');
    await nextRequestWorks(page);
  });
}

e2e.test('a 200 that is not JSON gives an empty list, no error', async (page) => {
  await openObjectsWith(page, { kind: 'not-json' });
  await page.waitForText('Объекты не найдены', '.empty');
  assert.equal(await page.query('.error'), null);
  await nextRequestWorks(page);
});

e2e.test('a 50 MB answer is read whole and the window stays responsive', async (page) => {
  await openObjectsWith(page, { kind: 'huge', bytes: 50 * 1024 * 1024 });
  await page.waitForText('Объекты не найдены', '.empty', 60000);
  assert.equal(await page.query('.error'), null);
  const roundTrip = await bridgeRoundTripMs();
  assert.ok(roundTrip >= 0 && roundTrip < 200, `bridge round trip ${roundTrip} ms after`);
  await nextRequestWorks(page);
});

e2e.test('a slow drip arrives whole while the window answers', async (page) => {
  await openObjectsWith(page, { kind: 'drip', everyMs: 250 });
  for (let i = 0; i < 3; i++) {
    const roundTrip = await bridgeRoundTripMs();
    assert.ok(roundTrip >= 0 && roundTrip < 200, `bridge round trip ${roundTrip} ms during the drip`);
  }
  await page.find('table tbody tr.clickable', 30000);
  assert.equal(await page.query('.error'), null);
});

/** Process ids of this build's program now running. */
async function programPids(): Promise<string[]> {
  const { stdout } = await promisify(execFile)('pgrep', ['-f', e2e.env.binary]).catch(
    () => ({ stdout: '' }),
  );
  return stdout.split('\n').filter((line) => line.trim() !== '');
}

e2e.test('closing the window ends the program within 2 s while a request stalls', async (page) => {
  await openObjectsWith(page, { kind: 'stall' });
  await new Promise((resolve) => setTimeout(resolve, 1000)); // the request is waiting now
  const [pid] = await programPids();
  assert.ok(pid, 'the program is running');
  const closed = Date.now();
  await e2e.close();
  let gone = -1;
  while (Date.now() - closed < 10000) {
    if (!(await programPids()).includes(pid)) {
      gone = Date.now() - closed;
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  console.log(`the program ended ${gone} ms after its window closed`);
  assert.ok(gone >= 0 && gone < 2000, `the program ended ${gone} ms after the window closed`);
  await e2e.restart();
  await e2e.page.find('aside.sidebar', 15000); // still signed in
});

e2e.test('64 parallel requests on an expired token share one refresh and stay signed in', async () => {
  await e2e.server.expireAccessTokens();
  const since = await e2e.server.mark();
  const answers = await e2e.app.session.executeAsync<Array<{ ok: boolean; error?: string }>>(
    `const done = arguments[0];
     const call = (i) => window.webkit.messageHandlers.velmar
       .postMessage(JSON.stringify({ cmd: 'api_request',
         args: { method: 'GET', path: '/api/v1/objects/' + (1 + (i % 20)), body: null } }))
       .then(() => ({ ok: true }), (e) => ({ ok: false, error: String(e && e.message || e) }));
     Promise.all(Array.from({ length: 64 }, (_, i) => call(i))).then(done);`,
  );
  const failed = answers.filter((a) => !a.ok);
  assert.deepEqual(failed, [], 'every request answered');
  const log = await e2e.server.log({ since });
  const refreshes = log.filter((entry) => entry.path === '/api/v1/auth/refresh');
  assert.equal(refreshes.length, 1, 'exactly one refresh');
  assert.equal(refreshes[0].status, 200);
  assert.equal(await e2e.app.value('auth_status'), true);
});

e2e.test('bad messages to the bridge get a clear error and the next call works', async () => {
  const post = (message: unknown) =>
    e2e.app.session.executeAsync<{ ok: boolean; text: string }>(
      `const [message, done] = arguments;
       window.webkit.messageHandlers.velmar.postMessage(message)
         .then((reply) => done({ ok: true, text: String(reply) }),
               (e) => done({ ok: false, text: String(e && e.message || e) }));`,
      [message],
    );
  const huge = 'x'.repeat(2 * 1024 * 1024);
  const cases: Array<{ name: string; message: unknown; error: RegExp }> = [
    { name: 'not text', message: { cmd: 'auth_status' }, error: /^неверный вызов: ожидается JSON-текст$/ },
    { name: 'not JSON', message: '{"cmd":', error: /^неверный вызов: ожидается JSON-объект/ },
    { name: 'a list', message: '["login"]', error: /^неверный вызов: ожидается JSON-объект/ },
    { name: 'no command', message: '{"args":{}}', error: /нет имени команды/ },
    { name: 'unknown command', message: '{"cmd":"format_disk"}', error: /«format_disk» не разрешена/ },
    {
      name: 'wrong type',
      message: '{"cmd":"api_request","args":{"method":"GET","path":42}}',
      error: /^api_request: аргумент «path» должен быть строкой$/,
    },
    {
      name: 'huge argument',
      message: JSON.stringify({ cmd: 'api_request', args: { method: 'GET', path: '/' + huge } }),
      error: /^сеть: |^Ошибка 4\d\d|Путь не найден|неверный путь запроса/,
    },
    {
      name: 'an escaped lone surrogate (no UTF-8 text)',
      message: '{"cmd":"login","args":{"email":"\\udc00","password":"x"}}',
      error: /^неверный вызов: ожидается JSON-объект/,
    },
    {
      name: 'a raw lone surrogate',
      message: '{"cmd":"login","args":{"email":"\udc00","password":"x"}}',
      error: /^неверный вызов: ожидается JSON-объект|^Неверный email или пароль\.$/,
    },
    {
      name: 'nested too deeply',
      message: `{"cmd":"api_request","args":{"method":"POST","path":"/api/v1/objects","body":${'['.repeat(100000)}${']'.repeat(100000)}}}`,
      error: /^неверный вызов: разбор JSON: вложенность глубже 256 уровней$/,
    },
  ];
  for (const { name, message, error } of cases) {
    const reply = await post(message);
    assert.equal(reply.ok, false, `${name}: refused`);
    assert.match(reply.text, error, name);
    assert.equal(await e2e.app.value('auth_status'), true, `${name}: the next call works`);
  }
  const next = await e2e.app.value('api_request', { method: 'GET', path: '/api/v1/objects/1', body: null });
  assert.equal((next as { id: number }).id, 1);
});
