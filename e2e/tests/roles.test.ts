// Roles and permissions in the real window against the demo CRM server: a new
// role made as a copy, permission changes one request each, and a refusal.
import assert from 'node:assert/strict';
import { endToEnd } from '../src/harness.ts';
import { request } from '../src/requests.ts';

const e2e = endToEnd(import.meta.url);

const ROLE = '.card .navlink';
const control = (label: string) => `.card.pad [aria-label="${label}"]`;

async function sent(since: number): Promise<ReturnType<typeof request>[]> {
  const log = await e2e.server.log({ since, path: '/api/v1/roles' });
  return log.map(request);
}

/** Whether a permission's control is settled (not busy) and what it shows. */
function shown(label: string): Promise<{ value: string; busy: boolean }> {
  return e2e.app.session.execute(
    `const el = document.querySelector(arguments[0]);
     return { value: el.type === 'checkbox' ? String(el.checked) : el.value, busy: el.disabled };`,
    [control(label)],
  );
}

async function settled(label: string, value: string): Promise<void> {
  await e2e.page.waitUntil(`${label} to show ${value}`, async () => {
    const now = await shown(label);
    return !now.busy && now.value === value;
  });
}

e2e.test('create a role as a copy of another and change its permissions', async (page) => {
  await e2e.signIn();
  await page.click({ css: 'nav .navlink', text: 'Роли' });
  await page.find({ css: ROLE, text: 'Стажёр' });
  assert.equal(await page.textOf({ css: '.card.pad .empty' }), 'Выберите роль слева');

  let since = await e2e.server.mark();
  await page.clickButton('+ Новая роль');
  await page.type('#role-name', 'Старший риелтор');
  await page.choose('#role-copy', 'Риелтор');
  await page.clickButton('Создать');
  await page.find({ css: '.card.pad h2', text: 'Старший риелтор', exact: true });
  await page.find({ css: `${ROLE}.active`, text: 'Старший риелтор' });
  assert.deepEqual(await sent(since), [
    { method: 'POST', url: '/api/v1/roles', body: { name: 'Старший риелтор', copyFromRoleId: 4 }, status: 201 },
    { method: 'GET', url: '/api/v1/roles', body: null, status: 200 },
    { method: 'GET', url: '/api/v1/roles/8', body: null, status: 200 },
  ]);
  // The copy holds the source's levels.
  assert.deepEqual(await shown('Объекты: Создание'), { value: '1', busy: false });
  assert.deepEqual(await shown('Сотрудники: Просмотр'), { value: 'false', busy: false });

  since = await e2e.server.mark();
  await page.click(control('Сотрудники: Просмотр'));
  await settled('Сотрудники: Просмотр', 'true');
  await page.choose(control('Заявки: Удаление'), 'Офис');
  await settled('Заявки: Удаление', '2');
  await page.waitForText('Право обновлено', '.success');

  assert.deepEqual(await sent(since), [
    { method: 'PATCH', url: '/api/v1/roles/8/permission', body: { key: 'users.view', scope: 3 }, status: 204 },
    { method: 'PATCH', url: '/api/v1/roles/8/permission', body: { key: 'leads.delete', scope: 2 }, status: 204 },
  ]);

  // Two quick changes of different permissions while the server is slow: both land.
  since = await e2e.server.mark();
  await e2e.server.latency(3000, { pathPrefix: '/api/v1/roles/8/permission' });
  await page.click(control('Роли: Просмотр'));
  await page.click(control('Роли: Создание'));
  assert.equal((await shown('Роли: Просмотр')).busy, true, 'the first change is still on its way');
  await settled('Роли: Просмотр', 'true');
  await settled('Роли: Создание', 'true');
  await e2e.server.latency(0);
  // Both are in flight at once, on two of the host's workers: they reach the server in either order.
  const byKey = (entries: ReturnType<typeof request>[]) =>
    [...entries].sort((a, b) => JSON.stringify(a.body).localeCompare(JSON.stringify(b.body)));
  assert.deepEqual(byKey(await sent(since)), [
    { method: 'PATCH', url: '/api/v1/roles/8/permission', body: { key: 'roles.create', scope: 3 }, status: 204 },
    { method: 'PATCH', url: '/api/v1/roles/8/permission', body: { key: 'roles.view', scope: 3 }, status: 204 },
  ]);

  // A fresh load of the role shows exactly what the server now holds.
  await page.click({ css: `${ROLE}.active`, text: 'Старший риелтор' });
  await page.find({ css: '.card.pad h2', text: 'Старший риелтор', exact: true });
  for (const [label, value] of [
    ['Сотрудники: Просмотр', 'true'],
    ['Заявки: Удаление', '2'],
    ['Роли: Просмотр', 'true'],
    ['Роли: Создание', 'true'],
  ] as const) {
    assert.deepEqual(await shown(label), { value, busy: false }, label);
  }
  await e2e.screenshot('roles-matrix');
});

e2e.test('a refused change shows the refusal and the stored value', async (page) => {
  await page.click({ css: ROLE, text: 'Владелец' });
  await page.find({ css: '.card.pad h2', text: 'Владелец · системная', exact: true });
  await page.find({ css: '.card.pad .notice', text: 'Системная роль — права заданы по умолчанию (изменения могут быть ограничены).' });
  const since = await e2e.server.mark();
  await page.click(control('Биллинг: Просмотр'));
  await page.waitForText('Права владельца агентства не меняются', '.error');
  await settled('Биллинг: Просмотр', 'true');
  assert.deepEqual(await sent(since), [
    { method: 'PATCH', url: '/api/v1/roles/1/permission', body: { key: 'billing.view', scope: 0 }, status: 403 },
  ]);
  await e2e.app.session.execute(`document.querySelector('main').scrollTo(0, 0);`);
  await e2e.screenshot('roles-system');
});
