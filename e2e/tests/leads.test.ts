// The dashboard, the leads list with the new-lead modal, and the lead card in
// the real window against the demo CRM server: what the user does, what the
// page shows, and the exact requests the server received.
import assert from 'node:assert/strict';
import type { LoggedRequest } from '../src/demo-server.ts';
import { endToEnd } from '../src/harness.ts';
import { assertBody, changesSince, request } from '../src/requests.ts';
import { KEY } from '../src/page.ts';

const e2e = endToEnd(import.meta.url);

const PAGER = '.pager span';
const ROW = 'table tbody tr.clickable';

/** The requests logged since `since`, without the reads unless asked. */
const sent = (since: number, options: { reads?: boolean } = {}): Promise<LoggedRequest[]> =>
  options.reads ? e2e.server.log({ since }) : changesSince(e2e.server, since);

const rowsScript = `return [...document.querySelectorAll(arguments[0])]
  .map((tr) => [...tr.cells].map((td) => td.innerText.replace(/\\s+/g, ' ').trim()));`;

function rows(): Promise<string[][]> {
  return e2e.app.session.execute<string[][]>(rowsScript, [ROW]);
}

async function listUrls(since: number): Promise<string[]> {
  const log = await e2e.server.log({ since, path: '/api/v1/leads' });
  return log.map((entry) => entry.url);
}

let leadId = 0;

e2e.test('land on the dashboard after sign-in and open a recent lead', async (page) => {
  const since = await e2e.server.mark();
  await e2e.signIn();
  await page.waitForHash('#/dashboard');
  await page.find({ css: '.topbar h1', text: 'Дашборд', exact: true });
  await page.find(ROW);
  const tiles = await e2e.app.session.execute<string[][]>(
    `return [...document.querySelectorAll('.kpis .kpi')].map((k) => [k.querySelector('.v').innerText, k.querySelector('.l').innerText]);`,
  );
  assert.deepEqual(
    tiles.map(([, label]) => label),
    [
      'Активные объекты',
      'Новые заявки',
      'Заявки в работе',
      'Открытые задачи',
      'Просроченные задачи',
      'Черновики объектов',
      'Заявок за неделю',
      'Просмотры (30 дн.)',
    ],
  );
  for (const [value] of tiles) assert.match(value, /^\d+$/, 'plain digits');
  const recent = await rows();
  assert.equal(recent.length, 10);
  assert.equal(recent[0].length, 5);
  assert.match(recent[0][4], /^\d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}$/);
  assert.deepEqual(
    (await e2e.server.log({ since, path: '/api/v1/dashboard' })).map((entry) => entry.url),
    ['/api/v1/dashboard'],
  );
  await e2e.screenshot('dashboard');

  await page.click({ css: `${ROW} td`, text: recent[0][0], exact: true });
  const hash = await page.waitForHash(/^#\/leads\/\d+$/);
  await page.find({ css: '.topbar h1', text: `Заявка #${hash.split('/')[2]}`, exact: true });
  await page.find({ css: '.card h2', text: recent[0][0], exact: true });
});

e2e.test('filter and page the leads list', async (page) => {
  const since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Заявки' });
  await page.find(ROW);
  assert.equal(await page.textOf(PAGER), 'Стр. 1 из 6 · всего 120');
  assert.deepEqual(
    (await e2e.server.log({ since })).map((entry) => entry.url).sort(),
    ['/api/v1/leads?page=1&pageSize=20', '/api/v1/team'],
    'the member map and the first page, sent together',
  );
  const first = await rows();
  assert.equal(first.length, 20);
  for (const row of first) {
    assert.equal(row.length, 6);
    assert.match(row[5], /^\d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}$/);
  }
  // Managers are named from the member map.
  assert.ok(first.some((row) => row[4] === 'Елена Кузнецова'));
  await e2e.screenshot('leads-list');

  const paging = await e2e.server.mark();
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 2 из 6 · всего 120', PAGER);
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 3 из 6 · всего 120', PAGER);
  await page.choose('.filters select[aria-label="Статус"]', 'В работе');
  await page.waitForText('Стр. 1 из 2 · всего 36', PAGER);
  await page.choose('.filters select[aria-label="Менеджер"]', 'Елена Кузнецова');
  await page.waitForGone('.pager');
  const filtered = await rows();
  assert.ok(filtered.length > 0);
  for (const row of filtered) assert.deepEqual([row[3], row[4]], ['В работе', 'Елена Кузнецова']);
  assert.deepEqual(await listUrls(paging), [
    '/api/v1/leads?page=2&pageSize=20',
    '/api/v1/leads?page=3&pageSize=20',
    '/api/v1/leads?status=InProgress&page=1&pageSize=20',
    '/api/v1/leads?status=InProgress&manager=3&page=1&pageSize=20',
  ]);
});

e2e.test('create a lead through the modal and open it', async (page) => {
  await page.click({ css: 'nav .navlink', text: 'Дашборд' });
  await page.click({ css: 'nav .navlink', text: 'Заявки' });
  await page.find(ROW);
  await page.clickButton('+ Новая заявка');
  await page.find({ css: '.modal h2', text: 'Новая заявка', exact: true });
  assert.equal(await page.valueOf('#new-lead-source'), 'Manual');
  assert.equal(await e2e.app.session.execute<boolean>(`return document.querySelector('.modal input[type=checkbox]').checked;`), true);
  await page.find({ css: '.modal-foot button.primary[disabled]', text: 'Создать' });

  await page.type('#new-lead-name', 'Григорий Лебедев');
  // Key by key: the 8 becomes +7, and Backspace eats through the mask's marks.
  await page.type('#new-lead-phone', '8916555443');
  assert.equal(await page.valueOf('#new-lead-phone'), '+7 (916) 555-44-3');
  await page.type('#new-lead-phone', KEY.backspace.repeat(3), { append: true });
  assert.equal(await page.valueOf('#new-lead-phone'), '+7 (916) 555');
  // Over ")" Backspace takes the digit before it, so the number can be erased.
  await page.type('#new-lead-phone', KEY.backspace.repeat(4), { append: true });
  assert.equal(await page.valueOf('#new-lead-phone'), '+7 (91');
  await page.type('#new-lead-phone', '65551234', { append: true });
  assert.equal(await page.valueOf('#new-lead-phone'), '+7 (916) 555-12-34');
  await page.type('#new-lead-email', 'lebedev@mail.ru');
  await page.choose('#new-lead-source', 'Авито');
  await page.choose('#new-lead-manager', 'Марина Соколова');
  await page.type('#new-lead-message', 'Ищет двушку у метро');
  await e2e.screenshot('new-lead-modal');

  const since = await e2e.server.mark();
  await page.click({ css: '.modal-foot button.primary', text: 'Создать' });
  await page.waitForText('Заявка создана', '.success');
  await page.waitForGone('.modal');
  const log = await e2e.server.log({ since });
  assert.deepEqual(
    log.map(({ method, url, status }) => ({ method, url, status })),
    [
      { method: 'POST', url: '/api/v1/leads', status: 201 },
      { method: 'GET', url: '/api/v1/leads?page=1&pageSize=20', status: 200 },
    ],
  );
  assertBody(log[0], {
    contactName: 'Григорий Лебедев',
    phone: '+7 (916) 555-12-34',
    email: 'lebedev@mail.ru',
    message: 'Ищет двушку у метро',
    source: 'Avito',
    objectId: null,
    consentGiven: true,
    assignedManagerId: 5,
  });

  await page.click({ css: `${ROW} td`, text: 'Григорий Лебедев', exact: true });
  const hash = await page.waitForHash(/^#\/leads\/\d+$/);
  leadId = Number(hash.split('/')[2]);
  await page.find({ css: '.topbar h1', text: `Заявка #${leadId}`, exact: true });
  await page.find({ css: '.card h2', text: 'Григорий Лебедев', exact: true });
  assert.equal(await page.valueOf('#lead-manager'), '5');
  await page.waitForText('Заявка создана вручную', '.activity');
});

e2e.test('comment on the lead, change its status and manager, and unassign it', async (page) => {
  assert.ok(leadId > 0, 'the lead was created');
  const since = await e2e.server.mark();
  await page.type('input[placeholder="Добавить комментарий…"]', '  Перезвонить в пятницу ' + KEY.enter);
  await page.waitForText('Перезвонить в пятницу', '.activity');
  assert.equal(await page.valueOf('input[placeholder="Добавить комментарий…"]'), '');

  await page.choose('#lead-status', 'В работе');
  await page.waitForText('Статус обновлён', '.success');
  await page.waitForText('Новая → В работе', '.activity');
  await page.find({ css: '.badge.warn', text: 'В работе', exact: true });

  await page.choose('#lead-manager', 'Елена Кузнецова');
  await page.waitForText('Менеджер назначен', '.success');
  await page.waitForText('Назначен менеджер: Елена Кузнецова', '.activity');
  await page.choose('#lead-manager', '— не назначен —');
  await page.waitForText('Менеджер снят', '.activity');

  assert.deepEqual((await sent(since)).map(request), [
    { method: 'POST', url: `/api/v1/leads/${leadId}/activities`, body: { text: 'Перезвонить в пятницу' }, status: 201 },
    { method: 'PATCH', url: `/api/v1/leads/${leadId}/status`, body: { status: 'InProgress' }, status: 204 },
    { method: 'PATCH', url: `/api/v1/leads/${leadId}/assign`, body: { managerId: '3' }, status: 204 },
    { method: 'PATCH', url: `/api/v1/leads/${leadId}/assign`, body: { managerId: '' }, status: 204 },
  ]);
  await e2e.app.session.execute(`document.querySelector('main.main').scrollTop = 0;`);
  await e2e.screenshot('lead-card');
});

e2e.test('a refused status change shows the reason and the old status', async (page) => {
  await e2e.server.failNext({
    method: 'PATCH',
    path: `/api/v1/leads/${leadId}/status`,
    status: 403,
    body: { detail: 'Недостаточно прав (leads.change_status)' },
  });
  await page.click({ css: '#lead-status option', text: 'Спам', exact: true });
  await page.waitForText('Недостаточно прав (leads.change_status)', '.error');
  await page.waitUntil('the select back on the stored status', async () => (await page.valueOf('#lead-status')) === 'InProgress');
  await page.find({ css: '.badge.warn', text: 'В работе', exact: true });
  await e2e.server.clearFailures();
});
