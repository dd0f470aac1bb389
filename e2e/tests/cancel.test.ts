// Requests nobody waits for any more are cancelled in the host: a list load
// the server holds ends with its connection closed when its screen is left,
// and neither an answer nor an error reaches the page.
import assert from 'node:assert/strict';
import type { LoggedRequest } from '../src/demo-server.ts';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

const OBJECTS = '/api/v1/objects';
const OBJECTS_LINK = { css: 'nav .navlink', text: 'Объекты' };
const DASHBOARD_LINK = { css: 'nav .navlink', text: 'Дашборд' };

/** The first logged request to `path` after `since` that `matches`, waiting up to `ms`. */
async function logged(
  since: number,
  matches: (entry: LoggedRequest) => boolean,
  ms = 10000,
): Promise<LoggedRequest | undefined> {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const found = (await e2e.server.log({ since, path: OBJECTS })).find(matches);
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return undefined;
}

e2e.test('signs in', async () => {
  await e2e.signIn();
});

e2e.test('a held list load is cancelled when its screen is left', async (page) => {
  await page.click(DASHBOARD_LINK);
  await page.waitForHash('#/dashboard');
  await e2e.server.fault({ path: OBJECTS, method: 'GET', kind: 'hold' });
  const since = await e2e.server.mark();
  await page.click(OBJECTS_LINK);
  await page.waitForHash('#/objects');
  const held = await logged(since, (entry) => entry.path === OBJECTS);
  assert.ok(held, 'the list load reached the server');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal((await logged(since, (entry) => entry.seq === held.seq))?.status, null, 'still held');

  await page.click(DASHBOARD_LINK);
  await page.waitForHash('#/dashboard');
  const closed = await logged(since, (entry) => entry.seq === held.seq && entry.status === 499, 5000);
  assert.ok(closed, 'the server saw the connection closed');
  assert.equal(await page.query('.error'), null);

  // The screen works again.
  await page.click(OBJECTS_LINK);
  await page.find('table tbody tr.clickable', 15000);
  assert.equal(await page.query('.error'), null);
});
