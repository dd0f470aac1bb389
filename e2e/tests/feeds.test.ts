// Listing feeds in the real window against the demo CRM server: the URL really
// on the X clipboard, a platform's check, and a new feed token.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import type { ElementRef } from '../src/webdriver.ts';
import { endToEnd } from '../src/harness.ts';
import { request } from '../src/requests.ts';
import { recordExternalOpens } from '../src/opener.ts';

const run = promisify(execFile);
// Before the harness starts the app, so the app inherits the stand-in browser.
const browser = await recordExternalOpens();
const e2e = endToEnd(import.meta.url);

const URL_CELL = 'table tbody td.feed-url';

async function sent(since: number): Promise<ReturnType<typeof request>[]> {
  const log = await e2e.server.log({ since, path: '/api/v1/feeds' });
  return log.map(request);
}

/** The X clipboard as another program reads it (it lives as long as the window that set it). */
async function clipboard(): Promise<string> {
  const { stdout } = await run('xclip', ['-o', '-selection', 'clipboard']);
  return stdout;
}

function feedUrls(): Promise<string[]> {
  return e2e.app.session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((td) => td.textContent.trim());`,
    [URL_CELL],
  );
}

const rowButton = (platform: string, label: string) =>
  `//tr[td[1][normalize-space()="${platform}"]]//button[normalize-space()="${label}"]`;

async function clickInRow(platform: string, label: string): Promise<void> {
  const button = await e2e.page.waitForScript<ElementRef>(
    `${label} in the row of ${platform}`,
    `return document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;`,
    [rowButton(platform, label)],
  );
  await e2e.app.session.click(button);
}

e2e.test('copy a feed URL onto the system clipboard', async (page) => {
  await e2e.signIn();
  await page.click({ css: 'nav .navlink', text: 'Фиды' });
  await page.find(URL_CELL);
  const urls = await feedUrls();
  assert.equal(urls.length, 3);
  assert.match(urls[1] ?? '', new RegExp(`^${e2e.server.origin}/feeds/ft[0-9a-f]+/cian\\.xml$`));
  await page.find({ css: '.card.pad', text: 'Активных объектов в выгрузке:' });

  await clickInRow('ЦИАН', 'Копировать');
  await page.waitForText('Ссылка скопирована', '.success');
  assert.equal(await clipboard(), urls[1]);

  // The recorder serves every file of the run: only what this click opened counts.
  const opened = (await browser.list()).length;
  await clickInRow('ЦИАН', 'Открыть');
  await page.waitUntil('the browser to receive the feed', async () => (await browser.list()).length > opened);
  assert.deepEqual((await browser.list()).slice(opened), [urls[1]]);
  await e2e.screenshot('feeds');
});

e2e.test('check a platform for objects it would reject', async (page) => {
  const since = await e2e.server.mark();
  await clickInRow('Авито', 'Проверить');
  await page.find({ css: '.card.pad h2', text: 'Результаты проверки' });
  assert.deepEqual(await sent(since), [
    { method: 'POST', url: '/api/v1/feeds/validate?platform=avito', body: {}, status: 200 },
  ]);
  const badges = await e2e.app.session.execute<string[]>(
    `return [...document.querySelectorAll('.btn-row .badge')].map((b) => b.textContent.trim());`,
  );
  assert.match(badges[0] ?? '', /^✓ Готовы: \d+$/);
  assert.match(badges[1] ?? '', /^⚠ С ошибками: \d+$/);
  const problems = await e2e.app.session.execute<number>(
    `const cards = document.querySelectorAll('.card.pad');
     return cards[cards.length - 1].querySelectorAll('tbody tr').length;`,
  );
  assert.ok(problems > 0 || (await page.query({ css: '.card.pad .success', text: 'Все объекты готовы к публикации.' })));
  await e2e.screenshot('feeds-check');

  // A refused check shows the server's sentence and no result.
  await e2e.server.failNext({ method: 'POST', path: '/api/v1/feeds/validate' });
  await clickInRow('Яндекс Недвижимость', 'Проверить');
  await page.waitForText('Сбой сервера (тест)', '.error');
  await page.waitForGone({ css: '.card.pad h2', text: 'Результаты проверки' });
});

e2e.test('replace the feed token after confirming: every URL changes and the old ones stop working', async (page) => {
  const before = await feedUrls();
  const old = await fetch(before[0] ?? '');
  assert.equal(old.status, 200, 'the feed is served before the rotation');
  await old.arrayBuffer();

  let since = await e2e.server.mark();
  await page.clickButton('Обновить токен');
  assert.equal(await page.waitForDialog(), 'Обновить токен? Старые ссылки в кабинетах площадок перестанут работать.');
  await e2e.app.session.dismissAlert();
  assert.deepEqual(await sent(since), [], 'nothing sent on Cancel');

  since = await e2e.server.mark();
  await page.clickButton('Обновить токен');
  await page.waitForDialog();
  await e2e.app.session.acceptAlert();
  await page.waitForText('Токен обновлён — обновите URL во всех кабинетах площадок.', '.success');
  await page.find(URL_CELL);
  assert.deepEqual(await sent(since), [
    { method: 'POST', url: '/api/v1/feeds/rotate', body: {}, status: 204 },
    { method: 'GET', url: '/api/v1/feeds', body: null, status: 200 },
  ]);
  const after = await feedUrls();
  assert.equal(after.length, before.length);
  after.forEach((url, i) => assert.notEqual(url, before[i]));
  assert.equal((await fetch(before[0] ?? '')).status, 404, 'the old URL no longer works');
  const fresh = await fetch(after[0] ?? '');
  assert.equal(fresh.status, 200);
  assert.match(await fresh.text(), /<realty-feed platform="avito"/);
});
