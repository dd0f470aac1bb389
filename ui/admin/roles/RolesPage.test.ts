import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { deferred } from '../../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../../foundation/testing/fakeServer';
import RolesPage from './RolesPage.svelte';

const LIST = [
  { id: 1, code: 'owner', name: 'Владелец', isSystem: true, memberCount: 1 },
  { id: 7, code: 'custom_7', name: 'Стажёр', isSystem: false, memberCount: 2 },
];
const INTERN = { id: 7, code: 'custom_7', name: 'Стажёр', isSystem: false, permissions: { 'objects.view': 1, 'users.view': 2 } };
const OWNER = { id: 1, code: 'owner', name: 'Владелец', isSystem: true, permissions: { 'objects.view': 3 } };

function rolesServer() {
  return fakeServer({
    'GET /api/v1/roles': () => LIST,
    'GET /api/v1/roles/1': () => OWNER,
    'GET /api/v1/roles/7': () => INTERN,
    'PATCH /api/v1/roles/7/permission': () => null,
  });
}

const roleButton = (name: RegExp) => screen.getByRole('button', { name });
const control = (name: string) => screen.getByLabelText(name) as HTMLInputElement & HTMLSelectElement;

async function openIntern() {
  const user = userEvent.setup();
  const server = rolesServer();
  render(RolesPage, { id: null });
  await user.click(await screen.findByRole('button', { name: /Стажёр/ }));
  await screen.findByRole('heading', { level: 2, name: 'Стажёр' });
  return { user, server };
}

// The matrix has 64 controls: rendering it takes a while on a busy machine.
describe('roles list and matrix', { timeout: 30000 }, () => {
  it('lists the roles, then shows the chosen role with one line per catalogue entry', async () => {
    const user = userEvent.setup();
    rolesServer();
    render(RolesPage, { id: null });

    const owner = await screen.findByRole('button', { name: /Владелец/ });
    expect(owner).toHaveTextContent(/^Владелец · системная ?1$/);
    expect(roleButton(/Стажёр/)).toHaveTextContent(/^Стажёр ?2$/);
    expect(screen.getByText('Выберите роль слева')).toHaveClass('empty');

    await user.click(owner);
    expect(await screen.findByText(/права заданы по умолчанию/)).toHaveClass('notice');
    expect(owner).toHaveClass('active');
    const card = screen.getByRole('heading', { level: 2 }).closest('.card') as HTMLElement;
    expect(within(card).getAllByRole('combobox')).toHaveLength(25);
    expect(within(card).getAllByRole('checkbox')).toHaveLength(39);
    expect(within(card).getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual([
      'Объекты', 'Заявки', 'Задачи', 'Аналитика', 'Сотрудники', 'Роли', 'Офисы',
      'Выгрузка', 'Биллинг', 'Сайт', 'Настройки', 'Блог', 'Аудит', 'Мобильное',
    ]);
    // The system role stays editable.
    expect(control('Объекты: Просмотр')).toBeEnabled();
  });

  it('shows missing levels as off and any plain level above 0 as on', async () => {
    await openIntern();
    expect(control('Объекты: Просмотр').value).toBe('1');
    expect(control('Заявки: Просмотр').value).toBe('0');
    expect(control('Заявки: Просмотр').selectedOptions[0]?.textContent).toBe('Нет');
    expect(control('Сотрудники: Просмотр')).toBeChecked();
    expect(control('Роли: Просмотр')).not.toBeChecked();
    expect(screen.queryByText(/права заданы по умолчанию/)).toBeNull();
  });

  it('sends one PATCH per change: the chosen level, 0 to switch off and 3 to switch on', async () => {
    const { user, server } = await openIntern();
    await user.selectOptions(control('Объекты: Просмотр'), 'Офис');
    expect(server.bodyOf('PATCH /api/v1/roles/7/permission')).toEqual({ key: 'objects.view', scope: 2 });
    await user.click(control('Сотрудники: Просмотр'));
    await waitFor(() => expect(control('Сотрудники: Просмотр')).not.toBeChecked());
    expect(server.bodyOf('PATCH /api/v1/roles/7/permission')).toEqual({ key: 'users.view', scope: 0 });
    await user.click(control('Сотрудники: Просмотр'));
    await waitFor(() => expect(control('Сотрудники: Просмотр')).toBeChecked());
    expect(server.bodyOf('PATCH /api/v1/roles/7/permission')).toEqual({ key: 'users.view', scope: 3 });
    expect(screen.getByText('Право обновлено')).toHaveClass('success');
    expect(server.requests().filter((r) => r.startsWith('PATCH'))).toHaveLength(3);
  });

  it('shows the stored level again after a refusal, and the refusal', async () => {
    const { user, server } = await openIntern();
    server.route('PATCH /api/v1/roles/7/permission', failWith('Нет права менять роли'));
    await user.click(control('Роли: Просмотр'));
    expect(await screen.findByText('Нет права менять роли')).toHaveClass('error');
    expect(control('Роли: Просмотр')).not.toBeChecked();
    await user.selectOptions(control('Задачи: Просмотр'), 'Все');
    await waitFor(() => expect(control('Задачи: Просмотр')).toBeEnabled());
    expect(control('Задачи: Просмотр').value).toBe('0');
    expect(screen.queryByText('Право обновлено')).toBeNull();
  });

  it('ends two overlapping changes of different permissions as the server holds them', async () => {
    const { user, server } = await openIntern();
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    const answers = [first, second];
    server.route('PATCH /api/v1/roles/7/permission', () => answers.shift()?.promise);

    await user.click(control('Роли: Просмотр'));
    await user.selectOptions(control('Заявки: Просмотр'), 'Свои');
    // Both are busy and show the choice while their requests run.
    expect(control('Роли: Просмотр')).toBeDisabled();
    expect(control('Роли: Просмотр')).toBeChecked();
    expect(control('Заявки: Просмотр')).toBeDisabled();

    second.resolve(null);
    await waitFor(() => expect(control('Заявки: Просмотр')).toBeEnabled());
    first.reject(new Error('Сервер отказал'));
    await waitFor(() => expect(control('Роли: Просмотр')).toBeEnabled());

    expect(control('Заявки: Просмотр').value).toBe('1');
    expect(control('Роли: Просмотр')).not.toBeChecked();
    expect(screen.getByText('Сервер отказал')).toBeInTheDocument();
    const patches = server.host
      .callsOf('api_request')
      .filter((c) => c.args.method === 'PATCH')
      .map((c) => c.args.body);
    expect(patches).toEqual([
      { key: 'roles.view', scope: 3 },
      { key: 'leads.view', scope: 1 },
    ]);
  });

  it('keeps the shown role when another fails to load, and reloads the chosen one on a click', async () => {
    const { user, server } = await openIntern();
    await user.selectOptions(control('Объекты: Просмотр'), 'Все');
    await waitFor(() => expect(control('Объекты: Просмотр')).toBeEnabled());
    server.route('GET /api/v1/roles/1', failWith('Роль не найдена'));
    await user.click(roleButton(/Владелец/));
    expect(await screen.findByText('Роль не найдена')).toHaveClass('error');
    expect(roleButton(/Стажёр/)).toHaveClass('active');
    expect(screen.getByRole('heading', { level: 2, name: 'Стажёр' })).toBeInTheDocument();

    // The server still holds level 1: a click on the role shows it again.
    await user.click(roleButton(/Стажёр/));
    await waitFor(() => expect(control('Объекты: Просмотр').value).toBe('1'));
    expect(screen.queryByText('Роль не найдена')).toBeNull();
  });

  it('shows a failed list in the error line and no roles', async () => {
    fakeServer({ 'GET /api/v1/roles': failWith('Нет доступа') });
    render(RolesPage, { id: null });
    expect(await screen.findByText('Нет доступа')).toHaveClass('error');
    expect(screen.queryAllByRole('button', { name: /системная/ })).toHaveLength(0);
  });
});

describe('new role', { timeout: 30000 }, () => {
  it('creates a copy, reloads the list and shows the new role selected', async () => {
    const user = userEvent.setup();
    const server = rolesServer();
    render(RolesPage, { id: null });
    await screen.findByRole('button', { name: /Стажёр/ });

    await user.click(screen.getByRole('button', { name: '+ Новая роль' }));
    const create = screen.getByRole('button', { name: 'Создать' });
    expect(create).toBeDisabled();
    const copy = screen.getByLabelText('Скопировать права из');
    expect(within(copy).getAllByRole('option').map((o) => o.textContent)).toEqual([
      '— пустая роль —',
      'Владелец',
      'Стажёр',
    ]);
    await user.type(screen.getByLabelText('Название *'), 'Старший стажёр');
    await user.selectOptions(copy, 'Стажёр');

    const made = { id: 8, code: 'custom_8', name: 'Старший стажёр', isSystem: false, memberCount: 0 };
    server.route('POST /api/v1/roles', () => ({ id: 8 }));
    server.route('GET /api/v1/roles', () => [...LIST, made]);
    server.route('GET /api/v1/roles/8', () => ({ ...made, permissions: INTERN.permissions }));
    await user.click(create);

    expect(await screen.findByRole('heading', { level: 2, name: 'Старший стажёр' })).toBeInTheDocument();
    expect(JSON.stringify(server.bodyOf('POST /api/v1/roles'))).toBe('{"name":"Старший стажёр","copyFromRoleId":7}');
    expect(server.requests().slice(-3)).toEqual(['POST /api/v1/roles', 'GET /api/v1/roles', 'GET /api/v1/roles/8']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(roleButton(/Старший стажёр/)).toHaveClass('active');

    // The form was emptied by the creation.
    await user.click(screen.getByRole('button', { name: '+ Новая роль' }));
    expect(screen.getByLabelText('Название *')).toHaveValue('');
    expect(screen.getByLabelText('Скопировать права из')).toHaveValue('');
  });

  it('keeps the form on closing and after a refusal; an unknown new id leaves the selection', async () => {
    const { user, server } = await openIntern();
    await user.click(screen.getByRole('button', { name: '+ Новая роль' }));
    await user.type(screen.getByLabelText('Название *'), ' Пустая ');
    await user.click(screen.getByRole('button', { name: 'Отмена' }));
    await user.click(screen.getByRole('button', { name: '+ Новая роль' }));
    expect(screen.getByLabelText('Название *')).toHaveValue(' Пустая ');

    server.route('POST /api/v1/roles', failWith('Роль «Пустая» уже есть'));
    await user.click(screen.getByRole('button', { name: 'Создать' }));
    expect(await screen.findByText('Роль «Пустая» уже есть')).toHaveClass('error');
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(screen.getByLabelText('Название *')).toHaveValue(' Пустая ');

    server.route('POST /api/v1/roles', () => ({ id: 99 }));
    await user.click(screen.getByRole('button', { name: 'Создать' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(JSON.stringify(server.bodyOf('POST /api/v1/roles'))).toBe('{"name":" Пустая ","copyFromRoleId":null}');
    await screen.findByRole('button', { name: /Стажёр/ });
    expect(roleButton(/Стажёр/)).toHaveClass('active');
    expect(server.requests()).not.toContain('GET /api/v1/roles/99');
  });

  it('a creation answered after the modal was reopened leaves the reopened modal open, not busy, with what it shows', async () => {
    const { user, server } = await openIntern();
    server.route('POST /api/v1/roles', () => ({ id: 99 }));
    await user.click(screen.getByRole('button', { name: '+ Новая роль' }));
    await user.type(screen.getByLabelText('Название *'), 'Агент');
    const create = server.hold('POST /api/v1/roles');
    await user.click(screen.getByRole('button', { name: 'Создать' }));
    await user.click(screen.getByRole('button', { name: 'Отмена' }));
    await user.click(screen.getByRole('button', { name: '+ Новая роль' }));
    expect(screen.getByRole('button', { name: 'Создать' })).toBeEnabled();
    await user.type(screen.getByLabelText('Название *'), ' 2');
    await create.release();

    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(screen.getByLabelText('Название *')).toHaveValue('Агент 2');
    expect(screen.getByRole('button', { name: 'Создать' })).toBeEnabled();
  });
});
