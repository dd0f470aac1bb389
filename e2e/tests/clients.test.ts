// The clients list and the client card in the real window against the demo
// CRM server: search, open, edit and save, a refused save, and a lead opened
// from the card.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';
import { assertBody, changesSince, request } from '../src/requests.ts';
import { KEY } from '../src/page.ts';

const e2e = endToEnd(import.meta.url);

const ROW = 'table tbody tr.clickable';
const SAVE = { css: '.topbar button.primary', text: 'Сохранить', exact: true };
const SEARCH = '.filters input[placeholder="Поиск по имени/телефону…"]';

interface ClientSummary {
  id: number;
  name: string;
  phone: string | null;
  email: string | null;
  leadCount: number;
}

const sent = (since: number) => changesSince(e2e.server, since);

const tableRows = (css: string) =>
  e2e.app.session.execute<string[][]>(
    `return [...document.querySelectorAll(arguments[0])]
       .map((tr) => [...tr.cells].map((td) => td.innerText.replace(/\\s+/g, ' ').trim()));`,
    [css],
  );

// A seeded client with a phone, an e-mail and several leads, found through the API as the page would.
let client: ClientSummary;

e2e.test('the list pages through the seeded clients with their lead counts', async (page) => {
  await e2e.signIn();
  const answer = (await e2e.app.value('api_request', {
    method: 'GET',
    path: '/api/v1/clients?page=1&pageSize=100',
  })) as { items: ClientSummary[] };
  const found = answer.items.find((c) => c.leadCount >= 3 && c.phone !== null && c.email !== null);
  assert.ok(found, 'a client with leads, a phone and an e-mail');
  client = found;

  const since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Клиенты' });
  await page.find(ROW);
  assert.equal(await page.textOf('.pager span'), 'Стр. 1 из 2 · всего 40');
  assert.deepEqual(
    (await e2e.server.log({ since })).map((entry) => entry.url),
    ['/api/v1/clients?page=1&pageSize=20'],
  );
  const rows = await tableRows(ROW);
  assert.equal(rows.length, 20);
  for (const row of rows) {
    assert.equal(row.length, 5);
    assert.match(row[3], /^\d+$/);
    assert.match(row[4], /^\d{2}\.\d{2}\.\d{4}$/);
  }
  assert.ok(new Set(rows.map((row) => row[3])).size > 2, 'the lead counts differ');
  await e2e.screenshot('clients-list');

  await page.clickButton('Вперёд →');
  await page.waitForText('Стр. 2 из 2 · всего 40', '.pager span');
  // The seed leaves some clients without a phone or an e-mail.
  const contacts = [...rows, ...(await tableRows(ROW))].flatMap((row) => row.slice(1, 3));
  assert.ok(contacts.includes('—'), 'a missing phone or e-mail reads "—"');
});

e2e.test('search by name on Enter from page 1 and open the client', async (page) => {
  const surname = client.name.split(' ')[1];
  const since = await e2e.server.mark();
  await page.type(SEARCH, surname);
  await page.type(SEARCH, KEY.enter, { append: true });
  await page.waitForGone('.pager');
  await page.find({ css: `${ROW} td:first-child`, text: client.name, exact: true });
  assert.deepEqual(
    (await e2e.server.log({ since })).map((entry) => entry.url),
    [`/api/v1/clients?q=${encodeURIComponent(surname)}&page=1&pageSize=20`],
    'typing alone sent nothing; Enter searched from page 1',
  );

  await page.click({ css: `${ROW} td:first-child`, text: client.name, exact: true });
  await page.waitForHash(`#/clients/${client.id}`);
  await page.find({ css: '.topbar h1', text: `Клиент #${client.id}`, exact: true });
  await page.waitUntil('the loaded client', async () => (await page.valueOf('#client-name')) === client.name);
  assert.equal(await page.valueOf('#client-phone'), client.phone);
  assert.equal(await page.valueOf('#client-email'), client.email);
  const leads = await tableRows('.card table tbody tr');
  assert.equal(leads.length, client.leadCount);
  for (const lead of leads) assert.match(lead[0], /^#\d+$/);
  await e2e.screenshot('client-card');
});

e2e.test('edit and save the card: empty fields go out as null; an empty name is refused', async (page) => {
  await page.type('#client-phone', '');
  await page.type('#client-notes', 'Звонить после 18:00');
  let since = await e2e.server.mark();
  await page.click(SAVE);
  await page.waitForText('Сохранено', '.success');
  const [save] = await sent(since);
  assert.deepEqual(request(save), {
    method: 'PUT',
    url: `/api/v1/clients/${client.id}`,
    body: save.body,
    status: 204,
  });
  assertBody(save, { name: client.name, phone: null, email: client.email, notes: 'Звонить после 18:00' });

  await page.type('#client-name', '');
  since = await e2e.server.mark();
  await page.click(SAVE);
  await page.waitForText('Поле «name»: имя клиента не может быть пустым', '.error');
  await page.waitForGone('.success');
  assert.equal(await page.valueOf('#client-notes'), 'Звонить после 18:00');
  assert.deepEqual((await sent(since)).map(({ body, status }) => ({ body, status })), [
    { body: { name: '', phone: null, email: client.email, notes: 'Звонить после 18:00' }, status: 422 },
  ]);
  const stored = (await e2e.app.value('api_request', { method: 'GET', path: `/api/v1/clients/${client.id}` })) as {
    name: string;
    phone: string | null;
    notes: string;
  };
  assert.deepEqual([stored.name, stored.phone, stored.notes], [client.name, null, 'Звонить после 18:00']);
});

e2e.test("a lead of the client opens the lead's card", async (page) => {
  const first = await page.find('.card table tbody tr.clickable td:first-child');
  const leadId = (await e2e.app.session.text(first)).replace('#', '');
  await page.click({ css: '.card table tbody tr.clickable td', text: `#${leadId}`, exact: true });
  // The refused empty name is still in the input, not stored: leaving asks first.
  assert.equal(await page.waitForDialog(), 'Есть несохранённые изменения. Уйти без сохранения?');
  await e2e.app.session.acceptAlert();
  await page.waitForHash(`#/leads/${leadId}`);
});
