// The offices screen in the real window against the demo CRM server, and the
// office head as the team's employee card shows it afterwards.
import assert from 'node:assert/strict';
import type { LoggedRequest } from '../src/demo-server.ts';
import { endToEnd } from '../src/harness.ts';
import { answeredSince, changesSince, requestAsText } from '../src/requests.ts';
import { cellsOf as cells, clickInRow as click, rowOf as row } from '../src/rows.ts';

const e2e = endToEnd(import.meta.url);

/** Waits until nothing matches; asks for no element, so one removed meanwhile cannot go stale. */
const closed = (css: string) =>
  e2e.page.waitForScript(`${css} to go away`, 'return !document.querySelector(arguments[0]);', [css]);

const TABLE = '.content table';
const rowOf = (name: string) => row(TABLE, name);
const cellsOf = (name: string) => cells(e2e.page, TABLE, name);
const clickInRow = (name: string, button: string) => click(e2e.page, TABLE, name, button);

const sent = (since: number): Promise<LoggedRequest[]> => changesSince(e2e.server, since);

let officeId = 0;

e2e.test('the offices list; create an office and make someone its head', async (page) => {
  await e2e.signIn();
  let since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Офисы' });
  await page.find(rowOf('Офис в Химках'));
  assert.deepEqual(
    (await e2e.server.log({ since })).map((entry) => entry.url),
    ['/api/v1/offices', '/api/v1/team'],
  );
  assert.deepEqual(await cellsOf('Центральный офис'), ['Центральный офисголовной', '+7 (495) 120-45-67', '4', 'Изм. ✕']);
  assert.deepEqual((await cellsOf('Офис в Химках')).slice(0, 2), ['Офис в Химках', '—']);
  await e2e.screenshot('offices');

  since = await e2e.server.mark();
  await page.clickButton('+ Новый офис');
  await page.find({ css: '.modal h2', text: 'Новый офис', exact: true });
  await page.type('#office-name', 'Офис в Одинцово');
  await page.type('#office-phone', '+7 (495) 700-00-01');
  await e2e.screenshot('office-modal');
  await page.clickButton('Сохранить');
  await page.waitForText('Сохранено', '.success');
  await page.find(rowOf('Офис в Одинцово'));
  const created = await sent(since);
  assert.deepEqual(created.map(requestAsText), [
    {
      method: 'POST',
      url: '/api/v1/offices',
      body: '{"name":"Офис в Одинцово","isHeadOffice":false,"phone":"+7 (495) 700-00-01","headUserId":null}',
      status: 201,
    },
  ]);
  const offices = (await e2e.app.invoke('api_request', { method: 'GET', path: '/api/v1/offices' })) as {
    ok: boolean;
    value: { id: number; name: string }[];
  };
  officeId = offices.value.find((o) => o.name === 'Офис в Одинцово')?.id ?? 0;
  assert.ok(officeId > 0);

  since = await e2e.server.mark();
  await clickInRow('Офис в Одинцово', 'Изм.');
  await page.find({ css: '.modal h2', text: 'Офис', exact: true });
  assert.equal(await page.valueOf('#office-head'), '');
  await page.choose('#office-head', 'Марина Соколова');
  await page.clickButton('Сохранить');
  await closed('.modal');
  await page.waitUntil('the head counted in the office', async () => (await cellsOf('Офис в Одинцово'))[2] === '1');
  assert.deepEqual((await sent(since)).map(requestAsText), [
    {
      method: 'PUT',
      url: `/api/v1/offices/${officeId}`,
      body: '{"name":"Офис в Одинцово","isHeadOffice":false,"phone":"+7 (495) 700-00-01","headUserId":5}',
      status: 204,
    },
  ]);

  // The team shows the same head: the member's office and the ticked flag.
  await page.click({ css: 'nav .navlink', text: 'Команда' });
  await click(page, '.members', 'Марина Соколова', 'Изм.');
  await page.find({ css: '.modal h2', text: 'Карточка сотрудника', exact: true });
  assert.equal(await page.valueOf('#employee-office'), String(officeId));
  assert.equal(
    await e2e.app.session.execute<boolean>(`return document.querySelector('.modal .check input').checked;`),
    true,
    'Руководитель офиса is ticked',
  );
  await page.clickButton('Отмена');
  await closed('.modal');
});

e2e.test('a refused save stays in the modal; delete an office after confirming', async (page) => {
  await page.click({ css: 'nav .navlink', text: 'Офисы' });
  await page.find(rowOf('Офис в Одинцово'));
  await clickInRow('Офис в Одинцово', 'Изм.');
  await page.find({ css: '.modal h2', text: 'Офис', exact: true });
  await page.type('#office-name', 'Офис в Химках');
  await page.clickButton('Сохранить');
  await page.waitForText('Офис «Офис в Химках» уже есть', '.error');
  assert.equal(await page.valueOf('#office-name'), 'Офис в Химках');
  // The refused name is not stored: closing asks before dropping it.
  await page.clickButton('Отмена');
  assert.equal(await page.waitForDialog(), 'Есть несохранённые изменения. Уйти без сохранения?');
  await e2e.app.session.acceptAlert();
  await closed('.modal');

  const since = await e2e.server.mark();
  await clickInRow('Офис в Одинцово', '✕');
  assert.equal(await page.waitForDialog(), 'Удалить офис «Офис в Одинцово»?');
  await e2e.app.session.dismissAlert();
  await page.find(rowOf('Офис в Одинцово'));
  assert.deepEqual(await sent(since), [], 'nothing sent on Cancel');

  await clickInRow('Офис в Одинцово', '✕');
  assert.equal(await page.waitForDialog(), 'Удалить офис «Офис в Одинцово»?');
  await e2e.app.session.acceptAlert();
  await page.waitForText('Офис удалён', '.success');
  await page.waitForScript(
    'the office row to go away',
    `return ![...document.querySelectorAll('.content table tbody tr')].some((tr) => tr.innerText.includes(arguments[0]));`,
    ['Офис в Одинцово'],
  );
  assert.deepEqual((await sent(since)).map(requestAsText), [
    { method: 'DELETE', url: `/api/v1/offices/${officeId}`, body: 'null', status: 204 },
  ]);
});

e2e.test('a slow "Изм." never takes over "+ Новый офис" opened meanwhile', async (page) => {
  await page.find(rowOf('Офис в Химках'));
  await e2e.server.latency(3000, { pathPrefix: '/api/v1/offices/' });
  try {
    const since = await e2e.server.mark();
    await clickInRow('Офис в Химках', 'Изм.');
    await page.clickButton('+ Новый офис');
    await page.find({ css: '.modal h2', text: 'Новый офис', exact: true });
    await page.type('#office-name', 'Офис в Мытищах');
    await page.waitUntil('the slow office read answered', () =>
      answeredSince(e2e.server, since, 'GET', /^\/api\/v1\/offices\/\d+$/),
    );
    // The answer reaches the page right after the server logged it; for a
    // second after, the new office's form must stay as it is.
    const deadline = Date.now() + 1000;
    while (Date.now() < deadline) {
      assert.equal(await page.textOf('.modal h2'), 'Новый офис');
      assert.equal(await page.valueOf('#office-name'), 'Офис в Мытищах');
    }
    await e2e.screenshot('office-modal-after-late-read');
    await page.clickButton('Сохранить');
    await page.waitForText('Сохранено', '.success');
    await page.find(rowOf('Офис в Мытищах'));
    assert.deepEqual((await sent(since)).map(({ method, url, status }) => ({ method, url, status })), [
      { method: 'POST', url: '/api/v1/offices', status: 201 },
    ]);
  } finally {
    await e2e.server.latency(0);
  }
});
