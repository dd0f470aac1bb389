// The tasks screen with answers held back and released out of order: every
// answer lands only in the context it was asked for.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import TasksPage from './TasksPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис Орлов' },
  { id: 2, name: 'Анна Белова' },
];
const TASK = { id: 7, title: 'Позвонить клиенту', description: null, priority: 'High', status: 'New', assignedToUserId: 2, dueAt: null };
const DONE_TASK = { ...TASK, id: 9, title: 'Сдать отчёт', status: 'Done' };
const PAGE_1 = 'GET /api/v1/tasks?page=1&pageSize=20';
const DONE_PAGE = 'GET /api/v1/tasks?status=Done&page=1&pageSize=20';

function tasksServer(extra: Record<string, (body: unknown) => unknown> = {}) {
  return fakeServer({
    'GET /api/v1/team': () => TEAM,
    [PAGE_1]: () => ({ items: [TASK], total: 50 }),
    [DONE_PAGE]: () => ({ items: [DONE_TASK], total: 1 }),
    'POST /api/v1/tasks': () => ({ id: 10 }),
    'PUT /api/v1/tasks/7': () => null,
    'PATCH /api/v1/tasks/7/assign': () => null,
    'DELETE /api/v1/tasks/7': () => null,
    ...extra,
  });
}

const dialog = () => within(screen.getByRole('dialog'));
const saveButton = () => dialog().getByRole('button', { name: /Сохран/ });

afterEach(() => vi.restoreAllMocks());

describe('tasks: answers out of order', () => {
  it('an older quiet refresh never lands over the page of a newer filter', async () => {
    const user = userEvent.setup();
    const server = tasksServer({ 'PATCH /api/v1/tasks/7/assign': failWith('Сотрудник неактивен') });
    render(TasksPage, { id: null });

    await user.click(await screen.findByText('Позвонить клиенту'));
    await user.selectOptions(dialog().getByLabelText('Исполнитель'), 'Борис Орлов');
    const refresh = server.hold(PAGE_1);
    await user.click(saveButton());
    await screen.findByText('Сотрудник неактивен');
    await waitFor(() => expect(refresh.count).toBe(1));
    await user.click(dialog().getByRole('button', { name: 'Отмена' }));

    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Выполнена');
    expect(await screen.findByText('Сдать отчёт')).toBeInTheDocument();
    await refresh.release();
    expect(screen.getByText('Сдать отчёт')).toBeInTheDocument();
    expect(screen.queryByText('Позвонить клиенту')).toBeNull();
    expect(screen.queryByText('Стр. 1 из 3 · всего 50')).toBeNull();
  });

  it('an older page answer never lands after a newer one', async () => {
    const user = userEvent.setup();
    const server = tasksServer();
    render(TasksPage, { id: null });
    await screen.findByText('Позвонить клиенту');

    const all = server.hold(PAGE_1);
    const done = server.hold(DONE_PAGE);
    const status = screen.getByRole('combobox', { name: 'Статус' });
    await user.selectOptions(status, 'Выполнена');
    await user.selectOptions(status, 'Статус: все');
    await user.selectOptions(status, 'Выполнена');
    await done.release(1);
    await all.release();
    await done.release();
    expect(await screen.findByText('Сдать отчёт')).toBeInTheDocument();
    expect(screen.queryByText('Позвонить клиенту')).toBeNull();
  });

  it('"Удалить" is disabled while its DELETE runs: a second click and OK send nothing', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const server = tasksServer();
    render(TasksPage, { id: null });
    const remove = await screen.findByRole('button', { name: 'Удалить' });

    const deletion = server.hold('DELETE /api/v1/tasks/7');
    await fireEvent.click(remove);
    expect(remove).toBeDisabled();
    await fireEvent.click(remove);
    await deletion.releaseAll();
    await waitFor(() => expect(server.requests().filter((r) => r.startsWith('DELETE'))).toEqual(['DELETE /api/v1/tasks/7']));
    expect(window.confirm).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a new task', '+ Новая задача', 'POST /api/v1/tasks'],
    ['an edit', 'Позвонить клиенту', 'PUT /api/v1/tasks/7'],
  ])('%s closed while it saves: the reopened modal is not busy, and the late answer leaves it alone', async (_, opener, key) => {
    const user = userEvent.setup();
    const server = tasksServer();
    render(TasksPage, { id: null });
    await screen.findByText('Позвонить клиенту');

    const open = () => user.click(screen.getByRole('button', { name: opener }));
    await open();
    await user.clear(dialog().getByLabelText('Название *'));
    await user.type(dialog().getByLabelText('Название *'), 'Первая');
    const save = server.hold(key);
    await user.click(saveButton());
    expect(saveButton()).toHaveTextContent('Сохранение…');
    await user.click(dialog().getByRole('button', { name: 'Отмена' }));

    await open();
    expect(saveButton()).toHaveTextContent('Сохранить');
    await user.clear(dialog().getByLabelText('Название *'));
    await user.type(dialog().getByLabelText('Название *'), 'Вторая');
    await save.release();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(dialog().getByLabelText('Название *')).toHaveValue('Вторая');
    expect(saveButton()).toBeEnabled();
    // The closed modal's save is stored: the table catches up quietly.
    await waitFor(() => expect(server.requests().at(-1)).toBe(PAGE_1));
  });

  it('a double click on "Сохранить" sends one request', async () => {
    const user = userEvent.setup();
    const server = tasksServer();
    render(TasksPage, { id: null });
    await user.click(await screen.findByRole('button', { name: '+ Новая задача' }));
    await user.type(dialog().getByLabelText('Название *'), 'Одна');
    const save = server.hold('POST /api/v1/tasks');
    await user.dblClick(saveButton());
    await save.releaseAll();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(server.requests().filter((r) => r.startsWith('POST'))).toEqual(['POST /api/v1/tasks']);
  });

  it('a modal opened while the first page loads offers the members already known', async () => {
    const user = userEvent.setup();
    const server = tasksServer();
    const page = server.hold(PAGE_1);
    render(TasksPage, { id: null });
    await waitFor(() => expect(page.count).toBe(1));

    await user.click(screen.getByRole('button', { name: '+ Новая задача' }));
    const assignees = within(dialog().getByLabelText('Исполнитель')).getAllByRole('option');
    expect(assignees.map((o) => o.textContent)).toEqual(['— не назначен —', 'Борис Орлов', 'Анна Белова']);
    await page.release();
  });
});

describe('tasks: a half-typed due time', () => {
  it('is refused with a sentence and nothing is sent', async () => {
    const user = userEvent.setup();
    const server = tasksServer();
    render(TasksPage, { id: null });
    await user.click(await screen.findByText('Позвонить клиенту'));
    // What the webview reports for "15.06.2025, --:--": bad input, and the value reads as empty.
    const due = dialog().getByLabelText('Срок') as HTMLInputElement;
    Object.defineProperty(due, 'validity', { value: { ...due.validity, badInput: true } });
    await user.click(saveButton());

    expect(await screen.findByText('Поле «Срок» заполнено не полностью: допишите его или очистите.')).toHaveClass('error');
    expect(document.activeElement).toBe(due);
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(server.requests().filter((r) => !r.startsWith('GET'))).toEqual([]);
  });
});
