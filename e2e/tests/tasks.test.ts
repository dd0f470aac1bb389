// The tasks screen in the real window against the demo CRM server: the list,
// a task created and edited in the modal (due time and assignee), a status
// changed in the row (and one refused), and a task deleted after confirming.
import assert from 'node:assert/strict';
import { pressKeys } from '../src/desktop-input.ts';
import { endToEnd } from '../src/harness.ts';
import { answeredSince, assertBody, changesSince, request } from '../src/requests.ts';

const e2e = endToEnd(import.meta.url);

const ROW = 'table tbody tr';
const FIRST_STATUS = 'table tbody tr:first-child select';
const MODAL_SAVE = { css: '.modal-foot button.primary', text: 'Сохранить', exact: true };

const sent = (since: number) => changesSince(e2e.server, since);

/** A datetime-local input is set as its picker sets it: the value, then an input event. */
async function setDue(value: string): Promise<void> {
  await e2e.app.session.execute(
    `const input = document.querySelector('#task-due');
     input.value = arguments[0];
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
    [value],
  );
}

// Due a year ago, so the new task sorts first in the list (by due time).
const year = new Date().getFullYear() - 1;
const DUE_INPUT = `${year}-06-15T14:30`;
const dueUtc = (input: string) => new Date(input).toISOString();
const TITLE = 'Подготовить договор аренды';
let taskId = 0;

e2e.test('the list: members first, then the first page of 20', async (page) => {
  await e2e.signIn();
  const since = await e2e.server.mark();
  await page.click({ css: 'nav .navlink', text: 'Задачи' });
  await page.find(FIRST_STATUS);
  assert.equal(await page.textOf('.pager span'), 'Стр. 1 из 3 · всего 50');
  assert.deepEqual(
    (await e2e.server.log({ since })).map((entry) => entry.url).sort(),
    ['/api/v1/tasks?page=1&pageSize=20', '/api/v1/team'],
    'the member map and the first page, sent together',
  );
  await e2e.screenshot('tasks-list');

  const filtered = await e2e.server.mark();
  await page.choose('.filters select[aria-label="Приоритет"]', 'Срочно');
  await page.waitForGone('.pager');
  await page.choose('.filters select[aria-label="Исполнитель"]', 'Елена Кузнецова');
  await page.choose('.filters select[aria-label="Приоритет"]', 'Приоритет: все');
  await page.choose('.filters select[aria-label="Исполнитель"]', 'Исполнитель: все');
  await page.waitForText('Стр. 1 из 3 · всего 50', '.pager span');
  assert.deepEqual(
    (await e2e.server.log({ since: filtered })).map((entry) => entry.url),
    [
      '/api/v1/tasks?priority=Urgent&page=1&pageSize=20',
      '/api/v1/tasks?priority=Urgent&assignee=3&page=1&pageSize=20',
      '/api/v1/tasks?assignee=3&page=1&pageSize=20',
      '/api/v1/tasks?page=1&pageSize=20',
    ],
  );
});

e2e.test('create a task with a due time and an assignee', async (page) => {
  await page.clickButton('+ Новая задача');
  await page.find({ css: '.modal h2', text: 'Новая задача', exact: true });
  await page.find('.modal-foot button.primary[disabled]');
  await page.type('#task-title', TITLE);
  await page.type('#task-description', 'Проверить выписку ЕГРН');
  await page.choose('#task-priority', 'Высокий');
  await setDue(DUE_INPUT);
  await page.choose('#task-assignee', 'Елена Кузнецова');
  await e2e.screenshot('task-modal');

  const since = await e2e.server.mark();
  await page.click(MODAL_SAVE);
  await page.waitForText('Сохранено', '.success');
  await page.waitForGone('.modal');
  const [create] = await sent(since);
  assert.deepEqual(request(create), { method: 'POST', url: '/api/v1/tasks', body: create.body, status: 201 });
  assertBody(create, {
    title: TITLE,
    description: 'Проверить выписку ЕГРН',
    priority: 'High',
    dueAt: dueUtc(DUE_INPUT),
    assignedToUserId: 3,
    relatedObjectId: null,
  });
  await page.find({ css: `${ROW} td.clickable`, text: TITLE, exact: true });
  const log = await e2e.server.log({ since });
  assert.equal(log.at(-1)?.url, '/api/v1/tasks?page=1&pageSize=20', 'the list reloads after the save');
  const cells = await e2e.app.session.execute<string[]>(
    `return [...document.querySelector('table tbody tr:first-child').cells].map((td) => td.innerText.trim());`,
  );
  const [datePart, timePart] = DUE_INPUT.split('T');
  const [y, m, d] = datePart.split('-');
  assert.deepEqual([cells[0], cells[1], cells[3], cells[4]], [TITLE, 'Высокий', 'Елена Кузнецова', `${d}.${m}.${y}, ${timePart}`]);
  const tasks = (await e2e.app.value('api_request', { method: 'GET', path: '/api/v1/tasks?page=1&pageSize=1' })) as {
    items: { id: number; title: string }[];
  };
  assert.equal(tasks.items[0].title, TITLE);
  taskId = tasks.items[0].id;
});

e2e.test('edit the task: the PUT, then the assignment', async (page) => {
  assert.ok(taskId > 0, 'the task was created');
  await page.click({ css: `${ROW} td.clickable`, text: TITLE, exact: true });
  await page.find({ css: '.modal h2', text: `Задача #${taskId}`, exact: true });
  assert.equal(await page.valueOf('#task-due'), DUE_INPUT);
  assert.equal(await page.valueOf('#task-priority'), 'High');
  assert.equal(await page.valueOf('#task-assignee'), '3');
  await page.type('#task-title', `${TITLE}, срочно`);
  await page.choose('#task-priority', 'Срочно');
  await page.choose('#task-assignee', 'Марина Соколова');

  const since = await e2e.server.mark();
  await page.click(MODAL_SAVE);
  await page.waitForGone('.modal');
  await page.find({ css: `${ROW} td.clickable`, text: `${TITLE}, срочно`, exact: true });
  const [put, assign] = await sent(since);
  assert.deepEqual(
    [put, assign].map(({ method, url, status }) => ({ method, url, status })),
    [
      { method: 'PUT', url: `/api/v1/tasks/${taskId}`, status: 204 },
      { method: 'PATCH', url: `/api/v1/tasks/${taskId}/assign`, status: 204 },
    ],
  );
  assertBody(put, { title: `${TITLE}, срочно`, description: 'Проверить выписку ЕГРН', priority: 'Urgent', dueAt: dueUtc(DUE_INPUT) });
  assertBody(assign, { userId: 5 });
  await page.find({ css: 'table tbody tr:first-child td.muted', text: 'Марина Соколова', exact: true });
});

e2e.test('change the status in the row; a refused change shows the stored status again', async (page) => {
  let since = await e2e.server.mark();
  await page.choose(FIRST_STATUS, 'В работе');
  await page.waitUntil('the reload after the change', async () =>
    (await e2e.server.log({ since })).some((entry) => entry.method === 'GET'),
  );
  await page.find(`${FIRST_STATUS}:not([disabled])`);
  assert.equal(await page.valueOf(FIRST_STATUS), 'InProgress');
  assert.deepEqual((await sent(since)).map(request), [
    { method: 'PATCH', url: `/api/v1/tasks/${taskId}/status`, body: { status: 'InProgress' }, status: 204 },
  ]);

  await e2e.server.failNext({ method: 'PATCH', path: `/api/v1/tasks/${taskId}/status`, status: 403, body: { detail: 'Недостаточно прав' } });
  since = await e2e.server.mark();
  await page.click({ css: `${FIRST_STATUS} option`, text: 'Выполнена', exact: true });
  await page.waitForText('Недостаточно прав', '.error');
  await page.find(`${FIRST_STATUS}:not([disabled])`);
  assert.equal(await page.valueOf(FIRST_STATUS), 'InProgress');
  assert.deepEqual((await sent(since)).map(({ url, status }) => ({ url, status })), [
    { url: `/api/v1/tasks/${taskId}/status`, status: 403 },
  ]);
});

e2e.test('delete the task after confirming; cancelling sends nothing', async (page) => {
  const since = await e2e.server.mark();
  await page.click({ css: 'table tbody tr:first-child button', text: 'Удалить', exact: true });
  assert.equal(await page.waitForDialog(), 'Удалить задачу?');
  await e2e.app.session.dismissAlert();
  assert.deepEqual(await sent(since), [], 'nothing sent on Cancel');

  await page.click({ css: 'table tbody tr:first-child button', text: 'Удалить', exact: true });
  assert.equal(await page.waitForDialog(), 'Удалить задачу?');
  await e2e.app.session.acceptAlert();
  await page.waitForScript(
    'the list without the deleted task',
    `const titles = [...document.querySelectorAll('table tbody td.clickable')].map((td) => td.innerText.trim());
     return titles.length > 0 && !titles.some((title) => title.startsWith(arguments[0]));`,
    [TITLE],
  );
  assert.deepEqual((await sent(since)).map(request), [
    { method: 'DELETE', url: `/api/v1/tasks/${taskId}`, body: null, status: 204 },
  ]);
  await page.waitForText('Стр. 1 из 3 · всего 50', '.pager span');
});

e2e.test('a save closed on a slow network leaves the modal opened since alone', async (page) => {
  const first = 'table tbody tr:first-child td.clickable';
  const title = await page.textOf(first);
  await page.click(first);
  const id = Number((await page.textOf('.modal h2')).replace('Задача #', ''));
  assert.ok(id > 0);
  await e2e.server.latency(3000, { path: `/api/v1/tasks/${id}` });
  try {
    const since = await e2e.server.mark();
    await page.type('#task-title', `${title} (1)`);
    await page.click(MODAL_SAVE);
    await page.find({ css: '.modal-foot button.primary', text: 'Сохранение…', exact: true });
    await page.clickButton('Отмена');
    await page.waitForGone('.modal');

    await page.click({ css: `${ROW} td.clickable`, text: title, exact: true });
    await page.find({ css: '.modal-foot button.primary:not([disabled])', text: 'Сохранить', exact: true });
    await page.type('#task-title', `${title} (2)`);
    // The first save ends: the page asks for the list once it has the answer.
    await page.waitUntil('the list asked for after the slow save', () =>
      answeredSince(e2e.server, since, 'GET', /^\/api\/v1\/tasks\?/),
    );
    await page.find({ css: `${ROW} td.clickable`, text: `${title} (1)`, exact: true });
    assert.equal(await page.valueOf('#task-title'), `${title} (2)`, 'the reopened modal keeps what was typed');
    await page.find({ css: '.modal-foot button.primary:not([disabled])', text: 'Сохранить', exact: true });
    await e2e.screenshot('task-modal-after-late-save');
    assert.deepEqual(
      (await sent(since)).filter((entry) => entry.method === 'PUT').map(({ url }) => url),
      [`/api/v1/tasks/${id}`],
    );
  } finally {
    await e2e.server.latency(0);
  }
  // "(2)" was typed and never saved: closing asks first.
  await page.clickButton('Отмена');
  assert.equal(await page.waitForDialog(), 'Есть несохранённые изменения. Уйти без сохранения?');
  await e2e.app.session.acceptAlert();
  await page.waitForGone('.modal');
});

e2e.test('a due time typed only in part is refused with a sentence, and nothing is sent', async (page) => {
  await page.clickButton('+ Новая задача');
  await page.find({ css: '.modal h2', text: 'Новая задача', exact: true });
  await page.type('#task-title', 'Срок без времени');
  await page.click('#task-due');
  await e2e.app.session.execute('document.querySelector("#task-due").focus();');
  // The date's segments only, as key presses; the time stays blank.
  await pressKeys('type:15062030');
  assert.equal(
    await e2e.app.session.execute<boolean>('return document.querySelector("#task-due").validity.badInput;'),
    true,
    'the webview reports the half-typed field as bad input',
  );
  const since = await e2e.server.mark();
  await page.click(MODAL_SAVE);
  await page.waitForText('Поле «Срок» заполнено не полностью: допишите его или очистите.', '.error');
  await page.find('.modal');
  await e2e.screenshot('task-modal-half-typed-due');
  assert.deepEqual(await sent(since), [], 'nothing sent');
  await page.clickButton('Отмена');
  assert.equal(await page.waitForDialog(), 'Есть несохранённые изменения. Уйти без сохранения?');
  await e2e.app.session.acceptAlert();
  await page.waitForGone('.modal');
});
