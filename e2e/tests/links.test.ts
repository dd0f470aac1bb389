// Links between records in the real window: a dashboard tile opens the list it
// counts with its filters set, a phone goes to the system's dialler without
// opening the row, and a lead card leads to its client.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';
import { recordExternalOpens } from '../src/opener.ts';

const opened = await recordExternalOpens();
const e2e = endToEnd(import.meta.url);

const ROW = 'table tbody tr.clickable';

const cells = (): Promise<string[][]> =>
  e2e.app.session.execute<string[][]>(
    `return [...document.querySelectorAll(arguments[0])]
       .map((tr) => [...tr.cells].map((td) => td.innerText.replace(/\\s+/g, ' ').trim()));`,
    [ROW],
  );

e2e.test('the "Новые заявки" tile opens the new leads of the user', async (page) => {
  await e2e.signIn();
  await page.waitForHash('#/dashboard');
  const since = await e2e.server.mark();
  await page.click({ css: '.kpis button.kpi', text: 'Новые заявки' });
  const hash = await page.waitForHash(/^#\/leads\?status=New&manager=\d+$/);
  const manager = hash.split('manager=')[1];
  await page.find({ css: '.topbar h1', text: 'Заявки', exact: true });
  await page.waitForGone('.spinner');

  const urls = (await e2e.server.log({ since })).map((entry) => entry.url);
  assert.ok(urls.includes(`/api/v1/leads?status=New&manager=${manager}&page=1&pageSize=20`), `requests: ${urls}`);
  assert.equal(await page.valueOf('.filters select[aria-label="Статус"]'), 'New');
  assert.equal(await page.valueOf('.filters select[aria-label="Менеджер"]'), manager);
  const rows = await cells();
  for (const row of rows) assert.equal(row[3], 'Новая');
  await e2e.screenshot('links-tile-new-leads');
});

e2e.test('a phone in the list goes to the dialler and the row stays closed', async (page) => {
  const listHash = await page.hash();
  const link = await page.find('table tbody a.contact-link[href^="tel:"]');
  const href = await e2e.app.session.execute<string>(`return arguments[0].getAttribute('href');`, [link]);
  await page.click('table tbody a.contact-link[href^="tel:"]');
  const deadline = Date.now() + 10_000;
  while ((await opened.list()).length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(await opened.list(), [href]);
  assert.equal(await page.hash(), listHash);
});

e2e.test('a lead card links to its client', async (page) => {
  await page.click({ css: `${ROW} td`, text: (await cells())[0][0], exact: true });
  await page.waitForHash(/^#\/leads\/\d+$/);
  await page.click({ css: '.card a', text: 'Карточка клиента' });
  await page.waitForHash(/^#\/clients\/\d+$/);
  await page.find({ css: '.topbar h1', text: 'Клиент', exact: false });
});

e2e.test('leaving the client card with an edit asks first; a no keeps the edit', async (page) => {
  const card = await page.hash();
  await page.find('#client-email');
  await page.type('#client-email', 'x', { append: true });
  await page.clickButton('← К списку');
  assert.equal(await page.waitForDialog(), 'Есть несохранённые изменения. Уйти без сохранения?');
  await e2e.app.session.dismissAlert();
  assert.equal(await page.hash(), card);
  assert.match(await page.valueOf('#client-email'), /x$/);
  await e2e.screenshot('unsaved-kept');

  await page.clickButton('← К списку');
  await page.waitForDialog();
  await e2e.app.session.acceptAlert();
  await page.waitForHash('#/clients');
});
