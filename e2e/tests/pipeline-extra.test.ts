// Deals, calls and analytics in the real window against the demo CRM server:
// what the user does and sees, and the exact requests the server received.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';
import { KEY } from '../src/page.ts';
import { recordExternalOpens } from '../src/opener.ts';

// Before the harness starts the app, so its system opener finds the stand-in browser.
const opened = await recordExternalOpens();
const e2e = endToEnd(import.meta.url);

const ROW = '.content table tbody tr';
const PAGER = '.pager span';
const ru = new Intl.NumberFormat('ru-RU');

async function urls(since: number, path = '/api/v1/'): Promise<string[]> {
  return (await e2e.server.log({ since, path })).map((entry) => entry.url);
}

async function rows(): Promise<string[][]> {
  return e2e.app.session.execute<string[][]>(
    `return [...document.querySelectorAll(arguments[0])]
       .map((tr) => [...tr.cells].map((td) => td.innerText.replace(/\\s+/g, ' ').trim()));`,
    [ROW],
  );
}

async function tiles(): Promise<string[][]> {
  return e2e.app.session.execute<string[][]>(
    `return [...document.querySelectorAll('.kpi')].map((k) =>
       [k.querySelector('.v').innerText.replace(/\\s+/g, ' ').trim(), k.querySelector('.l').innerText.trim()]);`,
  );
}

/** What the server answers the app for a path, through the app's own bridge. */
async function served<T>(path: string): Promise<T> {
  return (await e2e.app.value('api_request', { method: 'GET', path, body: null })) as T;
}

const spaces = (text: string) => text.replace(/\s+/g, ' ');

e2e.test('deals: filter by status and manager, keep the last rows on a refusal, open the object of a deal', async (page) => {
  await e2e.signIn();
  let since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Сделки' });
  await page.find(ROW);
  assert.deepEqual((await urls(since)).sort(), ['/api/v1/deals?', '/api/v1/team'], 'the members and every deal, sent together');
  const all = await rows();
  assert.equal(all.length, 30);
  assert.deepEqual((await tiles())[0], ['30', 'Сделок']);
  assert.match((await tiles())[1][0], /^[\d ]+ ₽$/);
  // A blocked member's deal is listed, but the filter offers only the team.
  const managers = await e2e.app.session.execute<string[]>(
    `return [...document.querySelectorAll('select[aria-label="Менеджер"] option')].map((o) => o.textContent.trim());`,
  );
  assert.ok(all.some((cells) => cells[3] === 'Наталья Новикова'));
  assert.ok(!managers.includes('Наталья Новикова'));
  assert.equal(managers[0], 'Менеджер: все');
  await e2e.screenshot('deals');

  since = await e2e.server.mark();
  await page.choose('select[aria-label="Статус"]', 'Открыта');
  await page.waitUntil('only open deals', async () => {
    const shown = await rows();
    return shown.length > 0 && shown.length < 30 && shown.every((cells) => cells[5] === 'Открыта');
  });
  await page.choose('select[aria-label="Менеджер"]', 'Алексей Петров');
  await page.waitUntil('Алексей Петров\'s open deals', async () => {
    const shown = await rows();
    return shown.length > 0 && shown.every((cells) => cells[3] === 'Алексей Петров' && cells[5] === 'Открыта');
  });
  assert.deepEqual(await urls(since), ['/api/v1/deals?status=Open', '/api/v1/deals?status=Open&manager=4']);
  const open = await rows();
  assert.equal((await tiles())[0][0], String(open.length));

  // A refused load keeps the rows and the totals, and says why.
  const held = await tiles();
  await e2e.server.failNext({ path: '/api/v1/deals' });
  await page.choose('select[aria-label="Статус"]', 'Завершена');
  assert.equal(await page.textOf('.error'), 'Сбой сервера (тест)');
  assert.deepEqual(await rows(), open);
  assert.deepEqual(await tiles(), held);

  // The deal's row opens the card of its object.
  const title = open[0][0];
  since = await e2e.server.mark();
  await page.click({ css: `${ROW} td`, text: title, exact: true });
  const hash = await page.waitForHash(/^#\/objects\/\d+$/);
  await page.waitForScript('the object card', `return document.querySelector('#object-title')?.value === arguments[0];`, [title]);
  assert.ok((await urls(since)).includes(`/api/v1/objects/${hash.split('/')[2]}`));
});

e2e.test('calls: page the journal, keep the page on a refusal, open a lead and play a recording', async (page) => {
  let since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Звонки' });
  await page.find(ROW);
  assert.equal(await page.textOf(PAGER), 'Стр. 1 из 4 · всего 80');
  assert.deepEqual(await urls(since), ['/api/v1/calls?page=1&pageSize=20']);
  const first = await rows();
  assert.equal(first.length, 20);
  for (const cells of first) {
    assert.match(cells[0], /^\d\d\.\d\d\.\d{4}, \d\d:\d\d$/);
    assert.ok(['Входящий', 'Исходящий'].includes(cells[1]), cells[1]);
    assert.match(cells[4], /^(\d+:\d\d|—)$/);
    assert.match(cells[5], /^(#\d+|—)$/);
    assert.match(cells[6], /^(▶ Запись|—)$/);
  }
  await e2e.screenshot('calls');

  since = await e2e.server.mark();
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 2 из 4 · всего 80', PAGER);
  const second = await rows();
  assert.notDeepEqual(second, first);
  await e2e.server.failNext({ path: '/api/v1/calls' });
  await page.clickButton('Вперёд →');
  assert.equal(await page.textOf('.error'), 'Сбой сервера (тест)');
  assert.deepEqual(await rows(), second);
  assert.deepEqual(await urls(since), ['/api/v1/calls?page=2&pageSize=20', '/api/v1/calls?page=3&pageSize=20']);

  // "▶ Запись" hands the recording's address to the system opener, which opens the browser.
  const journal = await served<{ items: { recordingUrl: string | null }[] }>('/api/v1/calls?page=2&pageSize=20');
  const firstRecording = journal.items.find((call) => call.recordingUrl)?.recordingUrl;
  assert.ok(firstRecording);
  await page.clickButton('▶ Запись');
  await page.waitUntil('the browser to be given the recording', async () => (await opened.list()).length > 0, 15000);
  assert.deepEqual(await opened.list(), [firstRecording]);
  assert.equal(await page.textOf('.error'), 'Сбой сервера (тест)', 'playing a recording neither reports nor clears anything');

  const lead = second.find((cells) => cells[5] !== '—')?.[5];
  assert.ok(lead);
  await page.click({ css: `${ROW} a`, text: lead, exact: true });
  await page.waitForHash(`#/leads/${lead.slice(1)}`);
});

e2e.test('analytics: the six tiles, the funnel from every lead, by source and by manager', async (page) => {
  const since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Аналитика' });
  await page.find('.card .track');
  assert.deepEqual(await urls(since), ['/api/v1/analytics']);
  const answer = await served<{
    kpis: Record<string, number>;
    funnel: { name: string; count: number }[];
    bySource: unknown[];
    perManager: unknown[];
  }>('/api/v1/analytics');
  const figure = (key: string) => spaces(ru.format(answer.kpis[key]));
  assert.deepEqual(await tiles(), [
    [figure('activeObjects'), 'Активные объекты'],
    [figure('leadsWeek'), 'Заявок за неделю'],
    [figure('views30d'), 'Просмотры (30 дн.)'],
    [figure('totalLeads'), 'Всего заявок'],
    [figure('wonLeads'), 'Успешных заявок'],
    [figure('openTasks'), 'Открытых задач'],
  ]);
  const funnel = await e2e.app.session.execute<{ line: string; width: number; track: number }[]>(
    `return [...document.querySelectorAll('.track')].map((track) => ({
       line: track.previousElementSibling.innerText.replace(/\\s+/g, ' ').trim(),
       width: track.firstElementChild.getBoundingClientRect().width,
       track: track.getBoundingClientRect().width }));`,
  );
  assert.deepEqual(
    funnel.map((step) => step.line),
    answer.funnel.map((step) => `${step.name} ${step.count}`),
  );
  assert.equal(answer.funnel[0].name, 'Все заявки');
  assert.equal(answer.funnel[0].count, answer.kpis.totalLeads, 'the funnel starts from the leads the tile counts');
  assert.equal(funnel[0].width, funnel[0].track);
  const last = answer.funnel.length - 1;
  assert.ok(Math.abs(funnel[last].width - (funnel[0].track * answer.funnel[last].count) / answer.funnel[0].count) < 1);
  const tableRows = (heading: string) =>
    e2e.app.session.execute<number>(
      `const card = [...document.querySelectorAll('.card h3')].find((h) => h.textContent === arguments[0])?.closest('.card');
       return card ? card.querySelectorAll('tbody tr').length : -1;`,
      [heading],
    );
  assert.equal(await tableRows('По источникам'), answer.bySource.length);
  assert.equal(await tableRows('По менеджерам'), answer.perManager.length);
  await e2e.screenshot('analytics');
});

e2e.test('deals: of thousands only the rows in view are in the page; every deal is reached by scrolling and by Tab', async (page) => {
  const session = e2e.app.session;
  await e2e.server.benchDeals(2000);
  await page.click({ css: 'nav .navlink', text: 'Дашборд' });
  await page.find({ css: '.topbar h1', text: 'Дашборд', exact: true });
  await page.click({ css: 'nav .navlink', text: 'Сделки' });
  await page.waitForScript('the table of 2,000 deals', `return document.querySelector('.content table')?.getAttribute('aria-rowcount') === '2001';`);
  assert.equal((await tiles())[0][0], '2000');

  // Row numbers of the rows in the page: one run without gaps, far fewer than the deals.
  const inPage = async () => {
    const numbers = await session.execute<number[]>(
      `return [...document.querySelectorAll('.content tbody tr[aria-rowindex]')].map((tr) => Number(tr.getAttribute('aria-rowindex')));`,
    );
    assert.ok(numbers.length > 0 && numbers.length < 100, `${numbers.length} rows in the page`);
    numbers.forEach((n, i) => assert.equal(n, numbers[0] + i));
    return numbers;
  };
  assert.equal((await inPage())[0], 2);

  // Scrolled to the end, the last deal is in view and opens its object.
  await session.execute(`document.querySelector('main.main').scrollTop = 1e9;`);
  await page.waitUntil('the last deal', async () => (await inPage()).at(-1) === 2001);
  const lastInView = await session.execute<boolean>(
    `const row = document.querySelector('.content tbody tr[aria-rowindex="2001"]').getBoundingClientRect();
     const view = document.querySelector('main.main').getBoundingClientRect();
     return row.top >= view.top && row.bottom <= view.bottom + 1;`,
  );
  assert.ok(lastInView, 'the last row is inside the scrolled view');
  await e2e.screenshot('deals-scrolled-to-end');
  await page.click({ css: '.content tbody tr[aria-rowindex="2001"] td' });
  await page.waitForHash(/^#\/objects\/\d+$/);

  // Back at the top, Tab walks row by row past the rows first put in the page.
  await page.click({ css: 'nav .navlink', text: 'Сделки' });
  await page.waitForScript('the table again', `return document.querySelector('.content table')?.getAttribute('aria-rowcount') === '2001';`);
  const firstBeyond = (await inPage()).at(-1)! + 1;
  await session.execute(`document.querySelector('.content tbody tr[aria-rowindex="2"]').focus();`);
  const focusedRow = () =>
    session.execute<number>(`return Number(document.activeElement?.getAttribute('aria-rowindex') ?? 0);`);
  for (let row = 3; row <= firstBeyond + 5; row++) {
    await session.sendKeys(await session.execute('return document.activeElement;'), KEY.tab);
    await page.waitUntil(`row ${row} focused`, async () => (await focusedRow()) === row);
  }
  assert.ok((await inPage()).includes(firstBeyond + 5));
});
