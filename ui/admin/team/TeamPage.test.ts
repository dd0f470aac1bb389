import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../foundation/testing/fakeHost';
import { failWith, fakeServer, type RouteHandler } from '../../foundation/testing/fakeServer';
import TeamPage from './TeamPage.svelte';

const MEMBERS = '/api/v1/team/members';
const ROLES = '/api/v1/team/roles';
const OFFICES = '/api/v1/offices';
const LOAD = [`GET ${MEMBERS}`, `GET ${ROLES}`, `GET ${OFFICES}`];

const OWNER = {
  id: 1,
  displayName: 'Ольга Смирнова',
  email: 'demo@velmar.ru',
  isOwner: true,
  isMe: false,
  roleCode: 'owner',
  roleName: 'Владелец',
  officeName: 'Центр',
  status: 'Active',
  lastLoginAt: '2025-03-01T09:05:00Z',
};
const ME = { ...OWNER, id: 2, displayName: 'Дмитрий Волков', isOwner: false, isMe: true, roleCode: 'admin' };
const AGENT = {
  id: 4,
  displayName: 'Алексей Петров',
  email: 'petrov@velmar.ru',
  roleCode: 'manager',
  roleName: 'Риелтор',
  officeName: null,
  status: 'Active',
  lastLoginAt: null,
  firstName: 'Алексей',
  lastName: 'Петров',
  phone: '89990001122',
  officeId: 2,
  isOfficeHead: false,
};
const BLOCKED = { ...AGENT, id: 7, displayName: 'Наталья Новикова', email: '', status: 'Suspended' };
const INVITED = { ...AGENT, id: 9, displayName: 'Павел Орлов', roleCode: 'gone', status: 'Invited' };
const ROLE_LIST = [
  { code: 'admin', name: 'Администратор' },
  { code: 'manager', name: 'Риелтор' },
  { code: 'viewer', name: 'Наблюдатель' },
];
const OFFICE_LIST = [
  { id: 1, name: 'Центр', phone: null, managerCount: 3 },
  { id: 2, name: 'Юг', phone: null, managerCount: 2 },
];

function team(routes: Record<string, RouteHandler> = {}) {
  return fakeServer({
    [`GET ${MEMBERS}`]: () => [OWNER, ME, AGENT, BLOCKED, INVITED],
    [`GET ${ROLES}`]: () => ROLE_LIST,
    [`GET ${OFFICES}`]: () => OFFICE_LIST,
    ...routes,
  });
}

async function shown(routes: Record<string, RouteHandler> = {}) {
  const server = team(routes);
  render(TeamPage, { id: null });
  await screen.findByText('Алексей Петров');
  await waitFor(() => expect(server.requests()).toEqual(LOAD));
  return { server, user: userEvent.setup() };
}

const rowOf = (name: string) => screen.getByText(name, { exact: false, selector: 'td' }).closest('tr') as HTMLTableRowElement;
const buttonsOf = (name: string) =>
  within(rowOf(name))
    .getAllByRole('button')
    .map((b) => b.textContent);
const roleSelect = (name: string) => screen.getByRole('combobox', { name: `Роль: ${name}` }) as HTMLSelectElement;
const notice = () => document.querySelector('.notice');

afterEach(() => vi.restoreAllMocks());

describe('team list', { timeout: 30000 }, () => {
  it('loads members, roles and offices in turn and shows each kind of row', async () => {
    await shown();
    const owner = rowOf('Ольга Смирнова');
    expect(within(owner).getByText('владелец')).toHaveClass('badge', 'muted');
    expect(within(owner).queryByRole('combobox')).toBeNull();
    expect(owner.cells[2]).toHaveTextContent('Владелец');
    expect(buttonsOf('Ольга Смирнова')).toEqual(['Изм.']);
    expect(buttonsOf('Дмитрий Волков')).toEqual(['Изм.']);
    expect(roleSelect('Дмитрий Волков').value).toBe('admin');
    expect(buttonsOf('Алексей Петров')).toEqual(['Изм.', 'Пароль', 'Блок', '✕']);
    expect([...rowOf('Алексей Петров').cells].slice(3, 6).map((c) => c.textContent)).toEqual(['—', 'Активен', '—']);
    expect(rowOf('Ольга Смирнова').cells[5]).toHaveTextContent('01.03.2025, 12:05');
    expect(within(rowOf('Наталья Новикова')).getByText('Заблокирован')).toHaveClass('badge', 'bad');
    expect(buttonsOf('Наталья Новикова')).toContain('Разбл.');
    expect(within(rowOf('Павел Орлов')).getByText('Приглашён')).toHaveClass('badge', 'muted');
    // A role the list cannot assign: the select shows no choice.
    expect(roleSelect('Павел Орлов').selectedIndex).toBe(-1);
    expect(within(roleSelect('Алексей Петров')).getAllByRole('option').map((o) => o.textContent)).toEqual([
      'Администратор',
      'Риелтор',
      'Наблюдатель',
    ]);
  });

  it('sends the three requests together, before any answer', async () => {
    const held = deferred<unknown>();
    const server = team({ [`GET ${MEMBERS}`]: () => held.promise });
    render(TeamPage, { id: null });
    await waitFor(() => expect(server.requests()).toEqual(LOAD));
    held.resolve([]);
  });

  it('shows the roles failure and keeps the members that came', async () => {
    team({ [`GET ${ROLES}`]: failWith('Нет доступа') });
    render(TeamPage, { id: null });
    expect(await screen.findByText('Нет доступа')).toHaveClass('error');
    expect(screen.getByText('Алексей Петров')).toBeInTheDocument();
  });

  it('shows the members failure with the empty note on the first load', async () => {
    team({ [`GET ${MEMBERS}`]: failWith('Сервер недоступен') });
    render(TeamPage, { id: null });
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(screen.getByText('Сотрудников нет')).toHaveClass('empty');
  });

  it('ignores a failed office list: the office select offers only —', async () => {
    const { user } = await shown({ [`GET ${OFFICES}`]: failWith('нет офисов') });
    expect(document.querySelector('.error')).toBeNull();
    await user.click(screen.getByRole('button', { name: '+ Пригласить' }));
    expect(within(screen.getByLabelText('Офис')).getAllByRole('option').map((o) => o.textContent)).toEqual(['—']);
  });
});

describe('invitation', { timeout: 30000 }, () => {
  it('keeps the form across closing, sends it, shows the password and opens empty with the default role', async () => {
    const answer = deferred<unknown>();
    const { server, user } = await shown({ 'POST /api/v1/team/invite': () => answer.promise });
    await user.click(screen.getByRole('button', { name: '+ Пригласить' }));
    expect((screen.getByLabelText('Роль') as HTMLSelectElement).value).toBe('viewer');
    const send = screen.getByRole('button', { name: 'Пригласить' });
    expect(send).toBeDisabled();

    await user.type(screen.getByLabelText('Email *'), 'new@velmar.ru');
    await user.type(screen.getByLabelText('Имя'), 'Иван');
    await user.selectOptions(screen.getByLabelText('Офис'), 'Юг');
    await user.type(screen.getByLabelText('Телефон'), '89991234567');
    await user.click(screen.getByRole('button', { name: 'Отмена' }));
    await user.click(screen.getByRole('button', { name: '+ Пригласить' }));
    expect(screen.getByLabelText('Email *')).toHaveValue('new@velmar.ru');
    expect(screen.getByLabelText('Телефон')).toHaveValue('+7 (999) 123-45-67');
    expect(screen.getByLabelText('Пароль (необязательно)')).toHaveAttribute('placeholder', 'сгенерируется автоматически');

    await user.click(screen.getByRole('button', { name: 'Пригласить' }));
    expect(screen.getByRole('button', { name: '…' })).toBeDisabled();
    answer.resolve({ id: 10, tempPassword: 'Vm-x1y2' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(notice()).toHaveTextContent(
      'Доступ создан. Передайте сотруднику (new@velmar.ru): временный пароль Vm-x1y2 Скрыть',
    );
    expect(JSON.stringify(server.bodyOf('POST /api/v1/team/invite'))).toBe(
      '{"email":"new@velmar.ru","firstName":"Иван","lastName":null,"roleCode":"viewer","phone":"+7 (999) 123-45-67","telegram":null,"instagram":null,"adminComment":null,"officeId":2,"password":null}',
    );
    await waitFor(() => expect(server.requests().slice(-3)).toEqual(LOAD));

    await user.click(screen.getByRole('button', { name: '+ Пригласить' }));
    expect(notice()).toBeNull();
    expect(screen.getByLabelText('Email *')).toHaveValue('');
    expect(screen.getByLabelText('Имя')).toHaveValue('');
    expect((screen.getByLabelText('Роль') as HTMLSelectElement).value).toBe('viewer');
    expect((screen.getByLabelText('Офис') as HTMLSelectElement).value).toBe('');
  });

  it('shows a refusal behind the open modal, with everything typed kept', async () => {
    const { server, user } = await shown({ 'POST /api/v1/team/invite': failWith('Сотрудник с таким email уже есть') });
    await user.click(screen.getByRole('button', { name: '+ Пригласить' }));
    await user.type(screen.getByLabelText('Email *'), 'petrov@velmar.ru');
    await user.click(screen.getByRole('button', { name: 'Пригласить' }));
    expect(await screen.findByText('Сотрудник с таким email уже есть')).toHaveClass('error');
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(screen.getByLabelText('Email *')).toHaveValue('petrov@velmar.ru');
    expect(notice()).toBeNull();
    expect(server.requests()).toEqual([...LOAD, 'POST /api/v1/team/invite']);
  });
});

describe('row actions', { timeout: 30000 }, () => {
  it.each([
    ['Пароль', 'Сбросить пароль для Алексей Петров?'],
    ['✕', 'Удалить сотрудника Алексей Петров?'],
  ])('sends nothing when the %s question is declined', async (button, question) => {
    const { server, user } = await shown();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await user.click(within(rowOf('Алексей Петров')).getByRole('button', { name: new RegExp(button === '✕' ? 'Удалить' : button) }));
    expect(confirm).toHaveBeenCalledWith(question);
    expect(server.requests()).toEqual(LOAD);
  });

  it.each([
    ['Алексей Петров', 'Доступ создан. Передайте сотруднику (petrov@velmar.ru): временный пароль Tmp-1 Скрыть'],
    ['Наталья Новикова', 'Доступ создан. Передайте сотруднику: временный пароль Tmp-1 Скрыть'],
  ])('a reset for %s shows the password without reloading', async (name, text) => {
    const { server, user } = await shown({
      'POST /api/v1/team/4/reset-password': () => ({ tempPassword: 'Tmp-1' }),
      'POST /api/v1/team/7/reset-password': () => ({ tempPassword: 'Tmp-1' }),
    });
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    await user.click(within(rowOf(name)).getByRole('button', { name: 'Пароль' }));
    await waitFor(() => expect(notice()).toHaveTextContent(text));
    const id = name === 'Алексей Петров' ? 4 : 7;
    expect(server.requests()).toEqual([...LOAD, `POST /api/v1/team/${id}/reset-password`]);
    expect(server.bodyOf(`POST /api/v1/team/${id}/reset-password`)).toEqual({});
    expect(document.querySelector('.success')).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Скрыть' }));
    expect(notice()).toBeNull();
  });

  it('deletes after the question, says so and reloads', async () => {
    const { server, user } = await shown({ 'DELETE /api/v1/team/4': () => null });
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    await user.click(screen.getByRole('button', { name: 'Удалить: Алексей Петров' }));
    expect(await screen.findByText('Сотрудник удалён')).toHaveClass('success');
    await waitFor(() => expect(server.requests()).toEqual([...LOAD, 'DELETE /api/v1/team/4', ...LOAD]));
  });

  it('blocks and unblocks without a question', async () => {
    const { server, user } = await shown({
      'PATCH /api/v1/team/4/active': () => null,
      'PATCH /api/v1/team/7/active': () => null,
    });
    const confirm = vi.spyOn(window, 'confirm');
    await user.click(within(rowOf('Алексей Петров')).getByRole('button', { name: 'Блок' }));
    await waitFor(() => expect(server.bodyOf('PATCH /api/v1/team/4/active')).toEqual({ active: false }));
    await screen.findByText('Наталья Новикова');
    await user.click(within(rowOf('Наталья Новикова')).getByRole('button', { name: 'Разбл.' }));
    await waitFor(() => expect(server.bodyOf('PATCH /api/v1/team/7/active')).toEqual({ active: true }));
    expect(confirm).not.toHaveBeenCalled();
  });

  it('changes a role at once; a refused role falls back to the stored one', async () => {
    const { server, user } = await shown({
      'PATCH /api/v1/team/4/role': () => null,
      'PATCH /api/v1/team/2/role': failWith('Недостаточно прав'),
    });
    await user.selectOptions(roleSelect('Дмитрий Волков'), 'Наблюдатель');
    expect(await screen.findByText('Недостаточно прав')).toHaveClass('error');
    expect(roleSelect('Дмитрий Волков').value).toBe('admin');

    await user.selectOptions(roleSelect('Алексей Петров'), 'Администратор');
    expect(await screen.findByText('Роль обновлена')).toHaveClass('success');
    expect(server.bodyOf('PATCH /api/v1/team/4/role')).toEqual({ roleCode: 'admin' });
    await waitFor(() => expect(server.requests().slice(-3)).toEqual(LOAD));
  });
});

describe('a change in a row', { timeout: 30000 }, () => {
  it.each([
    [
      'a delete',
      { 'DELETE /api/v1/team/4': () => null },
      async (user: ReturnType<typeof userEvent.setup>) => {
        vi.spyOn(window, 'confirm').mockReturnValue(true);
        await user.click(screen.getByRole('button', { name: 'Удалить: Алексей Петров' }));
      },
    ],
    [
      "the employee card's save",
      { 'GET /api/v1/team/4/activity': () => [], 'PUT /api/v1/team/4/contacts': () => null },
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.click(within(rowOf('Алексей Петров')).getByRole('button', { name: 'Изм.' }));
        await user.click(screen.getByRole('button', { name: 'Сохранить' }));
      },
    ],
  ])('after %s the table stays where it is while the list reloads', async (_name, routes, change) => {
    const { server, user } = await shown(routes);
    const reload = server.hold(`GET ${MEMBERS}`);
    const before = server.requests().length;
    await change(user);
    await waitFor(() => expect(server.requests().slice(before)).toContain(`GET ${MEMBERS}`));
    expect(document.querySelector('.spinner')).toBeNull();
    expect(rowOf('Наталья Новикова')).toBeInTheDocument();
    await reload.release(0);
    await waitFor(() => expect(server.requests().slice(-3)).toEqual(LOAD));
    expect(document.querySelector('.spinner')).toBeNull();
  });
});

describe('employee card', { timeout: 30000 }, () => {
  const LOG = [
    { action: 'login', entityType: null, title: null, details: null, occurredAt: '2025-03-01T09:00:00Z' },
    { action: 'status', entityType: 'lead', title: 'Иванов', details: 'В работе', occurredAt: '2025-03-01T08:00:00Z' },
  ];

  it('opens with the row’s contacts, loads the log at once, and saves the body', async () => {
    const { server, user } = await shown({
      'GET /api/v1/team/4/activity': () => LOG,
      'PUT /api/v1/team/4/contacts': () => null,
    });
    await user.click(within(rowOf('Алексей Петров')).getByRole('button', { name: 'Изм.' }));
    expect(screen.getByRole('heading', { name: 'Карточка сотрудника' })).toBeInTheDocument();
    expect(screen.getByLabelText('Имя')).toHaveValue('Алексей');
    expect(screen.getByLabelText('Телефон')).toHaveValue('+7 (999) 000-11-22');
    expect(screen.getByLabelText('WhatsApp')).toHaveAttribute('placeholder', '+7 (999) 123-45-67');
    expect((screen.getByLabelText('Офис') as HTMLSelectElement).value).toBe('2');
    await waitFor(() => expect(server.requests()).toEqual([...LOAD, 'GET /api/v1/team/4/activity']));

    await user.click(screen.getByRole('tab', { name: 'Журнал действий' }));
    expect(screen.getByText('Вход в систему').closest('div')).toHaveTextContent('🔑 Вход в систему 01.03.2025, 12:00');
    expect(screen.getByText('Сменил статус').parentElement).toHaveTextContent('Сменил статус заявку «Иванов» → В работе');
    await user.click(screen.getByRole('tab', { name: 'Основные данные' }));
    expect(server.requests()).toHaveLength(4);

    await user.type(screen.getByLabelText('WhatsApp'), '8 999 123 45 67');
    await user.click(screen.getByRole('checkbox', { name: 'Руководитель офиса' }));
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Сохранено')).toHaveClass('success');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(JSON.stringify(server.bodyOf('PUT /api/v1/team/4/contacts'))).toBe(
      '{"firstName":"Алексей","lastName":"Петров","phone":"+7 (999) 000-11-22","telegram":null,"whatsApp":"+7 (999) 123-45-67","instagram":null,"adminComment":null,"officeId":2,"isOfficeHead":true}',
    );
    await waitFor(() => expect(server.requests().slice(-3)).toEqual(LOAD));
  });

  it('keeps the card open with everything typed when the save is refused', async () => {
    await shown({
      'GET /api/v1/team/4/activity': failWith('нет журнала'),
      'PUT /api/v1/team/4/contacts': failWith('Поле «isOfficeHead»: руководитель должен быть прикреплён к офису'),
    });
    const user = userEvent.setup();
    await user.click(within(rowOf('Алексей Петров')).getByRole('button', { name: 'Изм.' }));
    await user.type(screen.getByLabelText('Instagram'), '@petrov');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText(/руководитель должен быть/)).toHaveClass('error');
    expect(screen.getByLabelText('Instagram')).toHaveValue('@petrov');
    // A failed log reads as an empty one.
    await user.click(screen.getByRole('tab', { name: 'Журнал действий' }));
    expect(screen.getByText('Действий пока нет.')).toBeInTheDocument();
  });

  it('drops a log that arrives after the card was reopened for someone else', async () => {
    const late = deferred<unknown>();
    const { user } = await shown({
      'GET /api/v1/team/4/activity': () => late.promise,
      'GET /api/v1/team/7/activity': () => [],
    });
    await user.click(within(rowOf('Алексей Петров')).getByRole('button', { name: 'Изм.' }));
    await user.click(screen.getByRole('button', { name: 'Отмена' }));
    await user.click(within(rowOf('Наталья Новикова')).getByRole('button', { name: 'Изм.' }));
    await user.click(screen.getByRole('tab', { name: 'Журнал действий' }));
    expect(await screen.findByText('Действий пока нет.')).toBeInTheDocument();
    late.resolve(LOG);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText('Вход в систему')).toBeNull();
    expect(screen.getByText('Действий пока нет.')).toBeInTheDocument();
  });
});
