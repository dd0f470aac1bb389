// The connection lost and found in the real window: the demo server's API
// port closes while a list is shown, the frame shows its bar, and once the
// port is open again the bar goes and the list reloads its page by itself.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

const BAR = { css: '.offline-bar', text: 'Нет связи с сервером' };
const NEXT_PAGE = { css: '.pager button', text: 'Вперёд →' };
const PAGE_2 = '/api/v1/tasks?page=2&pageSize=20';

e2e.test('the bar comes with a refused connection and goes at the first retry, which reloads the page', async (page) => {
  await e2e.signIn();
  await page.click({ css: 'nav .navlink', text: 'Задачи' });
  await page.waitForText('Стр. 1 из 3 · всего 50', '.pager span');
  assert.equal(await page.query('.offline-bar'), null);

  await e2e.server.offline(true);
  let failedAt: number;
  try {
    await page.click(NEXT_PAGE);
    const line = await page.textOf({ css: '.error', text: 'сеть: ' });
    failedAt = Date.now();
    assert.match(line, /^сеть: /, 'the screen keeps its own sentence');
    await page.find(BAR);
  } finally {
    await e2e.server.offline(false);
  }
  const since = await e2e.server.mark();
  // The first retry, 5 s after the failure, asks for the member list; its
  // answer hides the bar and the failed page is loaded again.
  await page.waitForGone(BAR, 15000);
  const gone = Date.now() - failedAt;
  await page.waitForGone('.error', 5000);
  await page.waitForText('Стр. 2 из 3 · всего 50', '.pager span');
  const urls = (await e2e.server.log({ since })).map((entry) => entry.url);
  assert.deepEqual(urls, ['/api/v1/team', PAGE_2], 'one probe, then the page shown');
  assert.ok(gone > 3500 && gone < 9000, `at the first retry of the back-off (${gone} ms)`);
  const rows = await e2e.app.session.execute<number>(`return document.querySelectorAll('table tbody tr').length;`);
  assert.equal(rows, 20);
});

e2e.test('"Повторить" tries at once; a server still away keeps the bar', async (page) => {
  await e2e.server.offline(true);
  try {
    await page.click({ css: '.pager button', text: '← Назад' });
    await page.find(BAR);
    const since = await e2e.server.mark();
    await page.click({ css: '.offline-bar button', text: 'Повторить' });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    await page.find(BAR);
    assert.deepEqual(await e2e.server.log({ since }), [], 'nothing reached the closed port');
    await e2e.screenshot('connection-bar');
  } finally {
    await e2e.server.offline(false);
  }
  const since = await e2e.server.mark();
  await page.click({ css: '.offline-bar button', text: 'Повторить' });
  await page.waitForGone(BAR, 3000);
  await page.waitForText('Стр. 1 из 3 · всего 50', '.pager span');
  assert.deepEqual(
    (await e2e.server.log({ since })).map((entry) => entry.url),
    ['/api/v1/team', '/api/v1/tasks?page=1&pageSize=20'],
  );
});
