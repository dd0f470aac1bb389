// The team screen and the employee card in the real window against the demo CRM
// server. The temporary password the page shows is a secret: it is read from the
// page only to try it, never printed, and screenshots leave it out.
import assert from 'node:assert/strict';
import type { LoggedRequest } from '../src/demo-server.ts';
import { pressKeys } from '../src/desktop-input.ts';
import { endToEnd } from '../src/harness.ts';
import { answeredSince, changesSince, requestAsText } from '../src/requests.ts';
import { cellsOf as cells, clickInRow as click, rowOf as row } from '../src/rows.ts';

const e2e = endToEnd(import.meta.url);

/** Waits until nothing matches; asks for no element, so one removed meanwhile cannot go stale. */
const closed = (css: string) =>
  e2e.page.waitForScript(`${css} to go away`, 'return !document.querySelector(arguments[0]);', [css]);

const TABLE = '.members';
const rowOf = (name: string) => row(TABLE, name);
const cellsOf = (name: string) => cells(e2e.page, TABLE, name);
const clickInRow = (name: string, button: string) => click(e2e.page, TABLE, name, button);
const roleSelect = (name: string) => `select[aria-label="Роль: ${name}"]`;

const sent = (since: number): Promise<LoggedRequest[]> => changesSince(e2e.server, since);

/**
 * The notice with its password replaced, and whether the shown password signs
 * the member in. The password itself never leaves this function.
 */
async function readNotice(email: string): Promise<{ text: string; signsIn: boolean }> {
  await e2e.page.find('.notice [data-secret]');
  const { text, secret } = await e2e.app.session.execute<{ text: string; secret: string }>(
    `const notice = document.querySelector('.notice');
     const secret = notice.querySelector('[data-secret]').textContent;
     return { secret, text: notice.innerText.replace(/\\s+/g, ' ').trim().replace(secret, '<пароль>') };`,
  );
  const answer = await fetch(`${e2e.env.baseUrl}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password: secret, deviceId: 'desktop' }),
  });
  await answer.body?.cancel();
  return { text, signsIn: secret.length > 0 && answer.status === 200 };
}

e2e.test('the team list with every badge; invite a member and read the notice', async (page) => {
  await e2e.signIn();
  let since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Команда' });
  await page.find(rowOf('Павел Орлов'));
  assert.deepEqual(
    (await e2e.server.log({ since })).map((entry) => entry.url).sort(),
    ['/api/v1/offices', '/api/v1/team/members', '/api/v1/team/roles'],
    'the members, roles and offices, sent together',
  );
  assert.deepEqual((await cellsOf('Ольга Смирнова')).slice(0, 5), [
    'Ольга Смирновавладелец',
    'demo@velmar.ru',
    'Владелец',
    'Центральный офис',
    'Активен',
  ]);
  assert.deepEqual((await cellsOf('Ольга Смирнова')).at(-1), 'Изм.');
  const blocked = await cellsOf('Наталья Новикова');
  assert.deepEqual([blocked[4], blocked[6]], ['Заблокирован', 'Изм. Пароль Разбл. ✕']);
  assert.deepEqual((await cellsOf('Павел Орлов')).slice(3), ['Офис «Профсоюзная»', 'Приглашён', '—', 'Изм. Пароль Блок ✕']);
  await e2e.screenshot('team-list');

  await page.clickButton('+ Пригласить');
  await page.find({ css: '.modal h2', text: 'Пригласить сотрудника', exact: true });
  assert.equal(await page.valueOf('#invite-role'), 'manager', 'the last assignable role');
  await page.type('#invite-email', 'novikov@velmar.ru');
  await page.type('#invite-first-name', 'Кирилл');
  await page.type('#invite-last-name', 'Новиков');
  await page.choose('#invite-office', 'Офис в Химках');
  await page.type('#invite-phone', '89161234567');
  assert.equal(await page.valueOf('#invite-phone'), '+7 (916) 123-45-67');
  await e2e.screenshot('team-invite');

  since = await e2e.server.mark();
  await page.clickButton('Пригласить');
  await closed('.modal');
  const notice = await readNotice('novikov@velmar.ru');
  assert.equal(notice.text, 'Доступ создан. Передайте сотруднику (novikov@velmar.ru): временный пароль <пароль> Скрыть');
  assert.ok(notice.signsIn, 'the password in the notice signs the new member in');
  await page.find(rowOf('Кирилл Новиков'));
  // The sign-in with the shown password is the test's own; only the page's requests count.
  const fromPage = (await sent(since)).filter((entry) => entry.path.startsWith('/api/v1/team'));
  assert.deepEqual(fromPage.map(requestAsText), [
    {
      method: 'POST',
      url: '/api/v1/team/invite',
      body: '{"email":"novikov@velmar.ru","firstName":"Кирилл","lastName":"Новиков","roleCode":"manager","phone":"+7 (916) 123-45-67","telegram":null,"instagram":null,"adminComment":null,"officeId":3,"password":null}',
      status: 201,
    },
  ]);
  await e2e.screenshot('team-notice');

  // The notice goes with the screen.
  await page.click({ css: 'nav .navlink', text: 'Офисы' });
  await page.find({ css: '.topbar h1', text: 'Офисы', exact: true });
  await page.click({ css: 'nav .navlink', text: 'Команда' });
  await page.find(rowOf('Кирилл Новиков'));
  assert.equal(await page.query('.notice'), null);
  // Opened again, the invite form is empty with the default role.
  await page.clickButton('+ Пригласить');
  assert.equal(await page.valueOf('#invite-email'), '');
  assert.equal(await page.valueOf('#invite-role'), 'manager');
  await page.clickButton('Отмена');
  await closed('.modal');
});

e2e.test('change a role in the list; a refused change falls back', async (page) => {
  let since = await e2e.server.mark();
  await page.choose(roleSelect('Алексей Петров'), 'Администратор');
  await page.waitForText('Роль обновлена', '.success');
  await page.find(rowOf('Алексей Петров'));
  assert.deepEqual((await sent(since)).map(requestAsText), [
    { method: 'PATCH', url: '/api/v1/team/4/role', body: '{"roleCode":"admin"}', status: 204 },
  ]);
  assert.equal(await page.valueOf(roleSelect('Алексей Петров')), 'admin');

  since = await e2e.server.mark();
  await e2e.server.failNext({ method: 'PATCH', path: '/api/v1/team/4/role', status: 403, body: { detail: 'Недостаточно прав' } });
  // Picked by a click on the option: `choose` would wait for the select to keep
  // the pick, which a quick refusal takes back before the wait can see it.
  await page.click({ css: `${roleSelect('Алексей Петров')} option`, text: 'Наблюдатель', exact: true });
  await page.waitForText('Недостаточно прав', '.error');
  await page.waitUntil('the select to show the stored role', async () => (await page.valueOf(roleSelect('Алексей Петров'))) === 'admin');
  assert.equal((await sent(since)).length, 1);
});

e2e.test('block and unblock a member', async (page) => {
  const since = await e2e.server.mark();
  await clickInRow('Марина Соколова', 'Блок');
  await page.waitUntil('the blocked badge', async () => (await cellsOf('Марина Соколова'))[4] === 'Заблокирован');
  await clickInRow('Марина Соколова', 'Разбл.');
  await page.waitUntil('the active badge', async () => (await cellsOf('Марина Соколова'))[4] === 'Активен');
  assert.deepEqual((await sent(since)).map(requestAsText), [
    { method: 'PATCH', url: '/api/v1/team/5/active', body: '{"active":false}', status: 204 },
    { method: 'PATCH', url: '/api/v1/team/5/active', body: '{"active":true}', status: 204 },
  ]);
});

e2e.test('reset a password after confirming; declining sends nothing', async (page) => {
  const since = await e2e.server.mark();
  await clickInRow('Марина Соколова', 'Пароль');
  assert.equal(await page.waitForDialog(), 'Сбросить пароль для Марина Соколова?');
  await e2e.app.session.dismissAlert();
  await page.find(rowOf('Марина Соколова'));
  assert.deepEqual(await sent(since), []);

  await clickInRow('Марина Соколова', 'Пароль');
  assert.equal(await page.waitForDialog(), 'Сбросить пароль для Марина Соколова?');
  await e2e.app.session.acceptAlert();
  const notice = await readNotice('sokolova@velmar.ru');
  assert.equal(notice.text, 'Доступ создан. Передайте сотруднику (sokolova@velmar.ru): временный пароль <пароль> Скрыть');
  assert.ok(notice.signsIn, 'the new password signs the member in');
  const fromPage = (await sent(since)).filter((entry) => entry.path.startsWith('/api/v1/team'));
  assert.deepEqual(fromPage.map(requestAsText), [
    { method: 'POST', url: '/api/v1/team/5/reset-password', body: '{}', status: 200 },
  ]);
  await page.clickButton('Скрыть');
  await closed('.notice');
});

e2e.test('edit a member’s contacts with a phone typed by real key presses, and open the log', async (page) => {
  await clickInRow('Алексей Петров', 'Изм.');
  await page.find({ css: '.modal h2', text: 'Карточка сотрудника', exact: true });
  assert.match(await page.valueOf('#employee-phone'), /^\+7 \(\d{3}\) \d{3}-\d{2}-\d{2}$/);
  const phone = await page.valueOf('#employee-phone');
  await page.click('#employee-whatsapp');
  await e2e.app.session.execute('document.querySelector("#employee-whatsapp").select();');
  await pressKeys('BackSpace', 'type:8 999 123 45 67');
  await page.waitUntil('the masked number', async () => (await page.valueOf('#employee-whatsapp')) === '+7 (999) 123-45-67');
  await page.type('#employee-telegram', '@petrov_realty');
  await page.type('#employee-comment', 'Ведёт новостройки');
  await e2e.screenshot('employee-card-main');

  const since = await e2e.server.mark();
  await page.clickButton('Сохранить');
  await page.waitForText('Сохранено', '.success');
  await closed('.modal');
  assert.deepEqual((await sent(since)).map(requestAsText), [
    {
      method: 'PUT',
      url: '/api/v1/team/4/contacts',
      body: JSON.stringify({
        firstName: 'Алексей',
        lastName: 'Петров',
        phone,
        telegram: '@petrov_realty',
        whatsApp: '+7 (999) 123-45-67',
        instagram: null,
        adminComment: 'Ведёт новостройки',
        officeId: 1,
        isOfficeHead: false,
      }),
      status: 204,
    },
  ]);

  await page.find(rowOf('Алексей Петров'));
  const logSince = await e2e.server.mark();
  await clickInRow('Алексей Петров', 'Изм.');
  assert.equal(await page.valueOf('#employee-whatsapp'), '+7 (999) 123-45-67');
  await page.click({ css: '.tabs .tab-btn', text: 'Журнал действий', exact: true });
  await page.find({ css: '.modal-body', text: 'Вход в систему' });
  const lines = await e2e.app.session.execute<string[]>(
    `return [...document.querySelectorAll('.modal-body .entry')].map((e) => e.innerText.replace(/\\s+/g, ' ').trim());`,
  );
  assert.ok(lines.length > 0);
  assert.ok(lines.some((line) => /^🔑 Вход в систему \d\d\.\d\d\.\d{4}, \d\d:\d\d$/.test(line)), 'a sign-in without a noun');
  assert.ok(lines.some((line) => line.startsWith('🔁 Сменил статус заявку «') && line.includes('» → ')), 'a lead status change');
  assert.ok(lines.some((line) => line.startsWith('🗑 Удалил / в архив объект «')), 'a deletion');
  assert.deepEqual(
    (await e2e.server.log({ since: logSince })).map((entry) => entry.url),
    ['/api/v1/team/4/activity'],
    'the log is asked for once, at opening',
  );
  await e2e.screenshot('employee-card-log');
  await page.clickButton('Закрыть');
  await closed('.modal');
});

e2e.test("member 4's late save never closes member 5's card opened since", async (page) => {
  await e2e.server.latency(3000, { path: '/api/v1/team/4/contacts' });
  try {
    const since = await e2e.server.mark();
    await clickInRow('Алексей Петров', 'Изм.');
    await page.find({ css: '.modal h2', text: 'Карточка сотрудника', exact: true });
    await page.clickButton('Сохранить');
    await page.find({ css: '.modal-foot button.primary[disabled]' });
    await page.clickButton('Отмена');
    await closed('.modal');

    await clickInRow('Марина Соколова', 'Изм.');
    await page.find({ css: '.modal h2', text: 'Карточка сотрудника', exact: true });
    await page.type('#employee-comment', 'Открыта после отмены');
    // The first save ends: the page reloads the team once it has the answer.
    await page.waitUntil('the team reloaded after the slow save', () =>
      answeredSince(e2e.server, since, 'GET', '/api/v1/team/members'),
    );
    await page.waitForText('Сохранено', '.success');
    assert.equal(await page.valueOf('#employee-first-name'), 'Марина');
    assert.equal(await page.valueOf('#employee-comment'), 'Открыта после отмены');
    await page.find({ css: '.modal-foot button.primary:not([disabled])', text: 'Сохранить', exact: true });
    await e2e.screenshot('employee-card-after-late-save');
  } finally {
    await e2e.server.latency(0);
  }
  // The comment typed in member 5's card was never saved: closing asks first.
  await page.clickButton('Отмена');
  assert.equal(await page.waitForDialog(), 'Есть несохранённые изменения. Уйти без сохранения?');
  await e2e.app.session.acceptAlert();
  await closed('.modal');
});
