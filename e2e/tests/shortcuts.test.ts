// Keyboard shortcuts pressed on the real keyboard (XTEST) in the real window,
// and the way back to a list: Alt+Left and the card's back link bring the list
// back on the page and at the scroll position it was left at, without the spinner.
import assert from 'node:assert/strict';
import { pressKeys, visibleWindows } from '../src/desktop-input.ts';
import { endToEnd } from '../src/harness.ts';

const e2e = endToEnd(import.meta.url);

const ROW = 'table tbody tr.clickable';
const PAGER = '.pager span';

const leadsUrls = async (since: number): Promise<string[]> =>
  (await e2e.server.log({ since, path: '/api/v1/leads' })).map((entry) => entry.url);

const names = (): Promise<string[]> =>
  e2e.app.session.execute<string[]>(`return [...document.querySelectorAll(arguments[0])].map((tr) => tr.cells[0].innerText.trim());`, [ROW]);

// The objects list's requests the server has answered (a request is logged on arrival, its status on answering).
const objectsAnswered = async (since: number): Promise<string[]> =>
  (await e2e.server.log({ since, path: '/api/v1/objects' })).filter((entry) => entry.status !== null).map((entry) => entry.url);

const scrollTop = (): Promise<number> => e2e.app.session.execute<number>(`return document.querySelector('main.main').scrollTop;`);

e2e.test('a section by Ctrl+digit, a reload by F5, a new record by Ctrl+N, the filter by Ctrl+F', async (page) => {
  await e2e.signIn();
  await page.waitForHash('#/dashboard');
  await page.find('.kpis .kpi');

  await pressKeys('ctrl+3');
  await page.waitForHash('#/leads');
  await page.find(ROW);

  const since = await e2e.server.mark();
  await pressKeys('F5');
  await page.waitUntil('the list loaded again', async () => (await leadsUrls(since)).length === 1);
  assert.deepEqual(await leadsUrls(since), ['/api/v1/leads?page=1&pageSize=20']);
  assert.equal(await page.hash(), '#/leads');

  await page.find(ROW);
  await pressKeys('ctrl+n');
  await page.find({ css: '[role="dialog"] h2', text: 'Новая заявка' });
  await page.clickButton('Отмена');
  await page.waitForGone('[role="dialog"]');

  await pressKeys('ctrl+f');
  const focused = await e2e.app.session.execute<string | null>(`return document.activeElement?.getAttribute('aria-label') ?? null;`);
  assert.equal(focused, 'Статус');
  // F5 while a field has focus does nothing.
  const typing = await e2e.server.mark();
  await pressKeys('F5');
  await e2e.app.session.execute(`document.activeElement.blur();`);
  await pressKeys('ctrl+slash');
  await page.find({ css: '[role="dialog"]', text: 'Сочетания клавиш' });
  await e2e.screenshot('shortcuts-help');
  await page.clickButton('Закрыть');
  await page.waitForGone('[role="dialog"]');
  assert.deepEqual(await leadsUrls(typing), []);
});

e2e.test('Alt+Left and the back link bring the list back on its third page, scrolled as it was', async (page) => {
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 2 из 6 · всего 120', PAGER);
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 3 из 6 · всего 120', PAGER);
  // Down to the row about to be opened, as the click below leaves it: in the middle of the view.
  await e2e.app.session.execute(
    `document.querySelectorAll(arguments[0])[15].scrollIntoView({ block: 'center' });`,
    [ROW],
  );
  const left = { rows: await names(), scroll: await scrollTop() };
  assert.equal(left.rows.length, 20);
  assert.ok(left.scroll > 100, `scrolled: ${left.scroll}`);

  for (const way of ['alt+Left', 'back link'] as const) {
    // By its place: a name may show on more than one row.
    await page.click(`${ROW}:nth-child(16) td:first-child`);
    await page.waitForHash(/^#\/leads\/\d+$/);
    await page.find({ css: '.card h2', text: left.rows[15], exact: true });
    const since = await e2e.server.mark();
    // Watch for the spinner from the moment the list comes back.
    await e2e.app.session.execute(`window.__spinnerSeen = false;
      new MutationObserver(() => { if (document.querySelector('main .spinner')) window.__spinnerSeen = true; })
        .observe(document.body, { childList: true, subtree: true });`);
    if (way === 'alt+Left') await pressKeys('alt+Left');
    else await page.clickButton('← К списку');
    await page.waitForHash('#/leads');
    await page.waitForText('Стр. 3 из 6 · всего 120', PAGER);
    assert.deepEqual(await names(), left.rows, way);
    await page.waitUntil('the quiet reload', async () => (await leadsUrls(since)).length === 1);
    assert.deepEqual(await leadsUrls(since), ['/api/v1/leads?page=3&pageSize=20'], way);
    assert.equal(await e2e.app.session.execute<boolean>(`return window.__spinnerSeen;`), false, `${way}: no spinner`);
    assert.ok(Math.abs((await scrollTop()) - left.scroll) <= 2, `${way}: scrolled back to ${left.scroll}, at ${await scrollTop()}`);
  }
  await e2e.screenshot('back-restored-page3');
});

e2e.test('the objects list comes back on its third page, scrolled as it was, while a slow reload runs; the sidebar starts it afresh', async (page) => {
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.waitForText('Стр. 1 из 3 · всего 60', PAGER);
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 2 из 3 · всего 60', PAGER);
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 3 из 3 · всего 60', PAGER);
  await e2e.app.session.execute(`document.querySelectorAll(arguments[0])[15].scrollIntoView({ block: 'center' });`, [ROW]);
  const left = { rows: await names(), scroll: await scrollTop() };
  assert.equal(left.rows.length, 20);
  assert.ok(left.scroll > 100, `scrolled: ${left.scroll}`);

  await page.click(`${ROW}:nth-child(16) td:first-child`);
  await page.waitForHash(/^#\/objects\/\d+$/);
  await page.find({ css: '.topbar h1', text: 'Объект #', exact: false });
  await page.find('.photos');
  // A bad day: the list's answers take their time, so the way back shows what was kept while the reload runs.
  await e2e.server.latency(1500, { path: '/api/v1/objects' });
  const since = await e2e.server.mark();
  await e2e.app.session.execute(`window.__spinnerSeen = false;
    new MutationObserver(() => { if (document.querySelector('main .spinner')) window.__spinnerSeen = true; })
      .observe(document.body, { childList: true, subtree: true });`);
  await page.clickButton('← К списку');
  await page.waitForHash('#/objects');
  await page.waitForText('Стр. 3 из 3 · всего 60', PAGER);
  assert.deepEqual(await names(), left.rows);
  assert.ok(Math.abs((await scrollTop()) - left.scroll) <= 2, `scrolled back to ${left.scroll}, at ${await scrollTop()}`);
  assert.deepEqual(await objectsAnswered(since), [], 'shown before the reload answers');
  await e2e.screenshot('objects-back-restored-page3');
  await page.waitUntil('the quiet reload', async () => (await objectsAnswered(since)).length === 1);
  assert.deepEqual(await objectsAnswered(since), ['/api/v1/objects?page=3&pageSize=20']);
  assert.equal(await e2e.app.session.execute<boolean>(`return window.__spinnerSeen;`), false, 'no spinner');
  assert.ok(Math.abs((await scrollTop()) - left.scroll) <= 2, `still at ${left.scroll} after the reload, at ${await scrollTop()}`);
  await e2e.server.latency(0);

  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.waitForText('Стр. 1 из 3 · всего 60', PAGER);
});

e2e.test('an object created on its card is marked once in the list the back link returns to', async (page) => {
  await page.clickButton('+ Создать объект');
  await page.waitForHash('#/objects/new');
  await page.type('#object-title', 'Новый объект для отметки');
  await page.clickButton('Сохранить');
  await page.waitForHash(/^#\/objects\/\d+$/);
  await page.waitUntil('the stored title', async () => (await page.valueOf('#object-title')) !== '');
  await page.clickButton('← К списку');
  await page.waitForHash('#/objects');
  const marked = await page.find({ css: 'tr.fresh td', text: 'Новый объект для отметки', exact: true });
  assert.ok(marked);
  assert.equal(await page.query('.new-record-note'), null);
  await e2e.screenshot('objects-new-object-marked');
  // Once: the next opening shows it like any other row.
  await page.click({ css: 'nav .navlink', text: 'Дашборд' });
  await page.waitForHash('#/dashboard');
  await page.click({ css: 'nav .navlink', text: 'Объекты' });
  await page.find({ css: `${ROW} td`, text: 'Новый объект для отметки', exact: true });
  assert.equal(await page.query('tr.fresh'), null);

  // Left on a later page, the list comes back there; the new object is not on it, so a sentence links to it.
  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 2 из 4 · всего 61', PAGER);
  await page.clickButton('+ Создать объект');
  await page.type('#object-title', 'Второй новый объект');
  await page.clickButton('Сохранить');
  const id = (await page.waitForHash(/^#\/objects\/\d+$/)).split('/')[2];
  await page.waitUntil('the stored title', async () => (await page.valueOf('#object-title')) !== '');
  await page.clickButton('← К списку');
  await page.waitForText('Стр. 2 из 4 · всего 62', PAGER);
  await page.waitForText('Новый объект не попал в список с этими фильтрами.', '.new-record-note');
  assert.equal(await page.query('tr.fresh'), null);
  await e2e.screenshot('objects-new-object-note');
  await page.click({ css: '.new-record-note a', text: `Открыть объект #${id}`, exact: true });
  await page.waitForHash(`#/objects/${id}`);
});

e2e.test('Ctrl+Q closes the window', async (page) => {
  assert.ok((await visibleWindows()).length > 0, 'the window is shown');
  await pressKeys('ctrl+q');
  await page.waitUntil('the window to close', async () => (await visibleWindows()).length === 0);
});
