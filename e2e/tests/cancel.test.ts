// Requests nobody waits for any more are cancelled in the host: a list load
// the server holds ends with its connection closed when its screen is left,
// and so does a lookup the screen sent beside its loads (the member list of
// a list's filters); neither an answer nor an error reaches the page.
import assert from 'node:assert/strict';
import type { LoggedRequest } from '../src/demo-server.ts';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

const OBJECTS = '/api/v1/objects';
const TEAM = '/api/v1/team';
const OBJECTS_LINK = { css: 'nav .navlink', text: 'Объекты' };
const DASHBOARD_LINK = { css: 'nav .navlink', text: 'Дашборд' };
const TASKS_LINK = { css: 'nav .navlink', text: 'Задачи' };
const CALLS_LINK = { css: 'nav .navlink', text: 'Звонки' };

/** The first logged request to `path` after `since` that `matches`, waiting up to `ms`. */
async function logged(
  since: number,
  matches: (entry: LoggedRequest) => boolean,
  ms = 10000,
  path = OBJECTS,
): Promise<LoggedRequest | undefined> {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const found = (await e2e.server.log({ since, path })).find(matches);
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

e2e.test('a held member lookup is cancelled when its screen is left', async (page) => {
  await page.click(CALLS_LINK);
  await page.waitForHash('#/calls');
  await page.find('table tbody tr', 15000);
  await e2e.server.fault({ path: TEAM, method: 'GET', kind: 'hold' });
  const since = await e2e.server.mark();
  // The tasks' filters need the members before the first page is asked for.
  await page.click(TASKS_LINK);
  await page.waitForHash('#/tasks');
  const held = await logged(since, (entry) => entry.path === TEAM, 10000, TEAM);
  assert.ok(held, 'the member lookup reached the server');

  await page.click(CALLS_LINK);
  await page.waitForHash('#/calls');
  const closed = await logged(since, (entry) => entry.seq === held.seq && entry.status === 499, 5000, TEAM);
  assert.ok(closed, 'the server saw the connection closed');
  await page.find('table tbody tr', 15000);
  assert.equal(await page.query('.error'), null);
});
