import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { failWith, fakeServer, type FakeServer } from '../foundation/testing/fakeServer';
import TasksPage from './TasksPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис Орлов' },
  { id: 2, name: 'Анна Белова' },
];

const TASKS = [
  { id: 7, title: 'Позвонить клиенту', description: null, priority: 'High', status: 'New', assignedToUserId: 2, dueAt: '2025-03-10T07:30:45Z' },
  { id: 8, title: 'Заказать выписку', description: 'ЕГРН', priority: 'Low', status: 'Done', assignedToUserId: 99, dueAt: null },
];

const PAGE_1 = 'GET /api/v1/tasks?page=1&pageSize=20';

function serverWithTasks(extra: Record<string, (body: unknown) => unknown> = {}): FakeServer {
  return fakeServer({ 'GET /api/v1/team': () => TEAM, [PAGE_1]: () => ({ items: TASKS, total: 2 }), ...extra });
}

function cellsOf(title: string): string[] {
  const row = screen.getByText(title).closest('tr') as HTMLElement;
  return within(row)
    .getAllByRole('cell')
    .map((cell) => cell.textContent ?? '');
}

const rowOf = (title: string) => within(screen.getByText(title).closest('tr') as HTMLElement);
const dialog = () => within(screen.getByRole('dialog'));

beforeEach(() => {
  window.location.hash = '#/tasks';
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('tasks list', () => {
  it('shows the due time of a late open task in the danger tone, and of a late done task not', async () => {
    const late = { ...TASKS[0], id: 9, title: 'Просроченная', dueAt: '2020-01-01T09:00:00Z' };
    const doneLate = { ...TASKS[1], id: 10, title: 'Сделана поздно', dueAt: '2020-01-01T09:00:00Z' };
    const future = { ...TASKS[0], id: 11, title: 'Впереди', dueAt: '2999-01-01T09:00:00Z' };
    fakeServer({ 'GET /api/v1/team': () => TEAM, [PAGE_1]: () => ({ items: [late, doneLate, future], total: 3 }) });
    render(TasksPage, { id: null });

    const dueCell = (title: string) => rowOf(title).getByText(/2020|2999/);
    expect(await screen.findByText('Просроченная')).toBeInTheDocument();
    expect(dueCell('Просроченная')).toHaveClass('overdue');
    expect(dueCell('Сделана поздно')).not.toHaveClass('overdue');
    expect(dueCell('Впереди')).not.toHaveClass('overdue');
    expect(dueCell('Впереди')).toHaveClass('muted');
  });

  it('asks for the members and the first page together, then shows the rows with names, times and marks', async () => {
    const team = deferred<unknown>();
    const server = serverWithTasks({ 'GET /api/v1/team': () => team.promise });
    render(TasksPage, { id: null });

    // Both go out at once; the rows wait for the members that name people in them.
    await waitFor(() => expect(server.requests()).toEqual(['GET /api/v1/team', PAGE_1]));
    expect(screen.queryByText('Позвонить клиенту')).toBeNull();
    team.resolve(TEAM);
    expect(await screen.findByText('Позвонить клиенту')).toBeInTheDocument();
    expect(server.requests()).toEqual(['GET /api/v1/team', PAGE_1]);

    expect(cellsOf('Позвонить клиенту')).toEqual(['Позвонить клиенту', 'Высокий', expect.any(String), 'Анна Белова', '10.03.2025, 10:30', 'Удалить']);
    // An assignee outside the member list and no due time.
    expect(cellsOf('Заказать выписку').slice(3, 5)).toEqual(['—', '—']);
    expect(rowOf('Заказать выписку').getByRole('combobox')).toHaveValue('Done');
    const statuses = rowOf('Позвонить клиенту').getAllByRole('option').map((o) => o.textContent);
    expect(statuses).toEqual(['Новая', 'В работе', 'Выполнена', 'Отменена', 'Отложена']);

    const assignees = within(screen.getByRole('combobox', { name: 'Исполнитель' })).getAllByRole('option');
    expect(assignees.map((o) => o.textContent)).toEqual(['Исполнитель: все', 'Борис Орлов', 'Анна Белова']);
    const priorities = within(screen.getByRole('combobox', { name: 'Приоритет' })).getAllByRole('option');
    expect(priorities.map((o) => o.textContent)).toEqual(['Приоритет: все', 'Низкий', 'Обычный', 'Высокий', 'Срочно']);
  });

  it('works without the member list and says so nowhere', async () => {
    serverWithTasks({ 'GET /api/v1/team': failWith('нет доступа') });
    render(TasksPage, { id: null });

    expect(await screen.findByText('Позвонить клиенту')).toBeInTheDocument();
    expect(cellsOf('Позвонить клиенту')[3]).toBe('—');
    expect(within(screen.getByRole('combobox', { name: 'Исполнитель' })).getAllByRole('option')).toHaveLength(1);
    expect(document.querySelector('.error')).toBeNull();
  });

  it('filters from page 1 in the query order and pages with the filters kept', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({
      [PAGE_1]: () => ({ items: TASKS, total: 45 }),
      'GET /api/v1/tasks?page=2&pageSize=20': () => ({ items: TASKS, total: 45 }),
      'GET /api/v1/tasks?priority=Urgent&page=1&pageSize=20': () => ({ items: TASKS, total: 45 }),
      'GET /api/v1/tasks?priority=Urgent&page=2&pageSize=20': () => ({ items: TASKS, total: 45 }),
      'GET /api/v1/tasks?status=Postponed&priority=Urgent&assignee=5&page=1&pageSize=20': () => ({}),
    });
    render(TasksPage, { id: null });

    await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
    await screen.findByText('Стр. 2 из 3 · всего 45');
    await user.selectOptions(screen.getByRole('combobox', { name: 'Приоритет' }), 'Urgent');
    await screen.findByText('Стр. 1 из 3 · всего 45');
    await user.click(screen.getByRole('button', { name: 'Вперёд →' }));
    await screen.findByText('Стр. 2 из 3 · всего 45');
    await user.selectOptions(screen.getByRole('combobox', { name: 'Исполнитель' }), 'Борис Орлов');
    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Postponed');
    expect(await screen.findByText('Задач нет')).toHaveClass('empty');
    expect(server.requests().slice(1)).toEqual([
      PAGE_1,
      'GET /api/v1/tasks?page=2&pageSize=20',
      'GET /api/v1/tasks?priority=Urgent&page=1&pageSize=20',
      'GET /api/v1/tasks?priority=Urgent&page=2&pageSize=20',
      'GET /api/v1/tasks?priority=Urgent&assignee=5&page=1&pageSize=20',
      'GET /api/v1/tasks?status=Postponed&priority=Urgent&assignee=5&page=1&pageSize=20',
    ]);
  });
});

describe('status and deletion in the row', () => {
  it('changes the status at once and reloads', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({ 'PATCH /api/v1/tasks/7/status': () => null });
    render(TasksPage, { id: null });

    await screen.findByText('Позвонить клиенту');
    server.route(PAGE_1, () => ({ items: [{ ...TASKS[0], status: 'InProgress' }], total: 1 }));
    await user.selectOptions(rowOf('Позвонить клиенту').getByRole('combobox'), 'InProgress');
    await waitFor(() => expect(screen.queryByText('Заказать выписку')).toBeNull());
    expect(rowOf('Позвонить клиенту').getByRole('combobox')).toHaveValue('InProgress');
    expect(server.requests().slice(2)).toEqual(['PATCH /api/v1/tasks/7/status', PAGE_1]);
    expect(JSON.stringify(server.bodyOf('PATCH /api/v1/tasks/7/status'))).toBe('{"status":"InProgress"}');
    expect(document.querySelector('.success')).toBeNull();
  });

  it('shows the stored status again when the change is refused', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({ 'PATCH /api/v1/tasks/7/status': failWith('Нет права менять статус') });
    render(TasksPage, { id: null });

    await screen.findByText('Позвонить клиенту');
    await user.selectOptions(rowOf('Позвонить клиенту').getByRole('combobox'), 'Canceled');
    expect(await screen.findByText('Нет права менять статус')).toHaveClass('error');
    expect(rowOf('Позвонить клиенту').getByRole('combobox')).toHaveValue('New');
    expect(server.requests().slice(2)).toEqual(['PATCH /api/v1/tasks/7/status']);
  });

  it('keeps the table in place while the list catches up after a status change', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({ 'PATCH /api/v1/tasks/7/status': () => null });
    render(TasksPage, { id: null });
    await screen.findByText('Позвонить клиенту');

    server.route(PAGE_1, () => ({ items: [{ ...TASKS[0], status: 'Done' }, TASKS[1]], total: 2 }));
    const reload = server.hold(PAGE_1);
    await user.selectOptions(rowOf('Позвонить клиенту').getByRole('combobox'), 'Done');
    await waitFor(() => expect(server.requests().slice(2)).toEqual(['PATCH /api/v1/tasks/7/status', PAGE_1]));
    expect(document.querySelector('.spinner')).toBeNull();
    expect(screen.getByText('Заказать выписку')).toBeInTheDocument();
    await reload.release(0);
    expect(rowOf('Позвонить клиенту').getByRole('combobox')).toHaveValue('Done');
  });

  it('keeps the table in place while the list catches up after a delete', async () => {
    const user = userEvent.setup();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const server = serverWithTasks({ 'DELETE /api/v1/tasks/8': () => null });
    render(TasksPage, { id: null });
    await screen.findByText('Заказать выписку');

    server.route(PAGE_1, () => ({ items: [TASKS[0]], total: 1 }));
    const reload = server.hold(PAGE_1);
    await user.click(rowOf('Заказать выписку').getByRole('button', { name: 'Удалить' }));
    await waitFor(() => expect(server.requests().slice(2)).toEqual(['DELETE /api/v1/tasks/8', PAGE_1]));
    expect(document.querySelector('.spinner')).toBeNull();
    expect(screen.getByText('Позвонить клиенту')).toBeInTheDocument();
    await reload.release(0);
    await waitFor(() => expect(screen.queryByText('Заказать выписку')).toBeNull());
  });

  it('deletes only after "Удалить задачу?" is confirmed', async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const server = serverWithTasks({ 'DELETE /api/v1/tasks/8': () => null });
    render(TasksPage, { id: null });

    await screen.findByText('Заказать выписку');
    await user.click(rowOf('Заказать выписку').getByRole('button', { name: 'Удалить' }));
    expect(confirm).toHaveBeenCalledWith('Удалить задачу?');
    expect(server.requests()).toEqual(['GET /api/v1/team', PAGE_1]);

    confirm.mockReturnValue(true);
    server.route(PAGE_1, () => ({ items: [TASKS[0]], total: 1 }));
    await user.click(rowOf('Заказать выписку').getByRole('button', { name: 'Удалить' }));
    await waitFor(() => expect(screen.queryByText('Заказать выписку')).toBeNull());
    expect(server.requests().slice(2)).toEqual(['DELETE /api/v1/tasks/8', PAGE_1]);
  });

  it('shows a refused deletion and keeps the row', async () => {
    const user = userEvent.setup();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    serverWithTasks({ 'DELETE /api/v1/tasks/8': failWith('Задача не найдена') });
    render(TasksPage, { id: null });

    await screen.findByText('Заказать выписку');
    await user.click(rowOf('Заказать выписку').getByRole('button', { name: 'Удалить' }));
    expect(await screen.findByText('Задача не найдена')).toHaveClass('error');
    expect(screen.getByText('Заказать выписку')).toBeInTheDocument();
  });
});

describe('task modal', () => {
  it('creates a task: the title of spaces counts, the due time goes out in UTC, then the list reloads', async () => {
    const user = userEvent.setup();
    const answer = deferred<unknown>();
    const server = serverWithTasks({ 'POST /api/v1/tasks': () => answer.promise });
    render(TasksPage, { id: null });

    await screen.findByText('Позвонить клиенту');
    await user.click(screen.getByRole('button', { name: '+ Новая задача' }));
    expect(dialog().getByRole('heading', { name: 'Новая задача' })).toBeInTheDocument();
    expect(dialog().getByLabelText('Приоритет')).toHaveValue('Normal');
    expect(dialog().getByLabelText('Исполнитель')).toHaveValue('');
    const save = dialog().getByRole('button', { name: 'Сохранить' });
    expect(save).toBeDisabled();
    await user.type(dialog().getByLabelText('Название *'), '  ');
    expect(save).toBeEnabled();

    await user.click(dialog().getByLabelText('Описание'));
    await user.paste('Про ипотеку');
    await user.selectOptions(dialog().getByLabelText('Приоритет'), 'Urgent');
    await fireEvent.input(dialog().getByLabelText('Срок'), { target: { value: '2025-04-01T09:05' } });
    await user.selectOptions(dialog().getByLabelText('Исполнитель'), 'Борис Орлов');
    await user.click(save);
    expect(dialog().getByRole('button', { name: 'Сохранение…' })).toBeDisabled();
    answer.resolve({ id: 50 });

    expect(await screen.findByText('Сохранено')).toHaveClass('success');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(JSON.stringify(server.bodyOf('POST /api/v1/tasks'))).toBe(
      '{"title":"  ","description":"Про ипотеку","priority":"Urgent","dueAt":"2025-04-01T06:05:00.000Z","assignedToUserId":5,"relatedObjectId":null}',
    );
    await waitFor(() => expect(server.requests().slice(2)).toEqual(['POST /api/v1/tasks', PAGE_1]));
  });

  it.each([
    ['shown by the reloaded page is marked once', true],
    ['hidden by the filters gets a sentence whose link opens it', false],
  ])('a created task %s', async (_name, shown) => {
    const user = userEvent.setup();
    const made = { id: 50, title: 'Новая встреча', description: null, priority: 'Normal', status: 'New', assignedToUserId: null, dueAt: null };
    const server = serverWithTasks({ 'POST /api/v1/tasks': () => made });
    render(TasksPage, { id: null });
    await screen.findByText('Позвонить клиенту');

    await user.click(screen.getByRole('button', { name: '+ Новая задача' }));
    await user.type(dialog().getByLabelText('Название *'), 'Новая встреча');
    server.route(PAGE_1, () => ({ items: shown ? [made, ...TASKS] : TASKS, total: 3 }));
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));
    await screen.findByText('Сохранено');

    if (shown) {
      await waitFor(() => expect(screen.getByText('Новая встреча').closest('tr')).toHaveClass('fresh'));
      expect(document.querySelectorAll('tr.fresh')).toHaveLength(1);
      expect(screen.queryByRole('link', { name: 'Открыть задачу' })).toBeNull();
    } else {
      await user.click(await screen.findByRole('link', { name: 'Открыть задачу' }));
      expect(dialog().getByRole('heading', { name: 'Задача #50' })).toBeInTheDocument();
      expect(dialog().getByLabelText('Название *')).toHaveValue('Новая встреча');
    }
  });

  it('edits a task: PUT first, the assignment only after it is answered', async () => {
    const user = userEvent.setup();
    const put = deferred<unknown>();
    const server = serverWithTasks({
      'PUT /api/v1/tasks/7': () => put.promise,
      'PATCH /api/v1/tasks/7/assign': () => null,
    });
    render(TasksPage, { id: null });

    await user.click(await screen.findByText('Позвонить клиенту'));
    expect(dialog().getByRole('heading', { name: 'Задача #7' })).toBeInTheDocument();
    expect(dialog().getByLabelText('Название *')).toHaveValue('Позвонить клиенту');
    expect(dialog().getByLabelText('Описание')).toHaveValue('');
    expect(dialog().getByLabelText('Приоритет')).toHaveValue('High');
    // 10:30:45 in Moscow opens without its seconds.
    expect(dialog().getByLabelText('Срок')).toHaveValue('2025-03-10T10:30');
    expect(dialog().getByLabelText('Исполнитель')).toHaveValue('2');

    await user.selectOptions(dialog().getByLabelText('Исполнитель'), 'Борис Орлов');
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(server.requests().at(-1)).toBe('PUT /api/v1/tasks/7'));
    put.resolve(null);

    expect(await screen.findByText('Сохранено')).toBeInTheDocument();
    await waitFor(() =>
      expect(server.requests().slice(2)).toEqual(['PUT /api/v1/tasks/7', 'PATCH /api/v1/tasks/7/assign', PAGE_1]),
    );
    expect(JSON.stringify(server.bodyOf('PUT /api/v1/tasks/7'))).toBe(
      '{"title":"Позвонить клиенту","description":null,"priority":"High","dueAt":"2025-03-10T07:30:00.000Z"}',
    );
    expect(JSON.stringify(server.bodyOf('PATCH /api/v1/tasks/7/assign'))).toBe('{"userId":5}');
  });

  it('sends only the PUT when "— не назначен —" is chosen', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({ 'PUT /api/v1/tasks/7': () => null });
    render(TasksPage, { id: null });

    await user.click(await screen.findByText('Позвонить клиенту'));
    await user.selectOptions(dialog().getByLabelText('Исполнитель'), '— не назначен —');
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Сохранено')).toBeInTheDocument();
    expect(server.requests().slice(2)).toEqual(['PUT /api/v1/tasks/7', PAGE_1]);
  });

  it('opens a task whose assignee is unknown with no choice and sends that id back', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({ 'PUT /api/v1/tasks/8': () => null, 'PATCH /api/v1/tasks/8/assign': () => null });
    render(TasksPage, { id: null });

    await user.click(await screen.findByText('Заказать выписку'));
    const assignee = dialog().getByLabelText('Исполнитель') as HTMLSelectElement;
    expect(assignee.selectedIndex).toBe(-1);
    expect(dialog().getByLabelText('Описание')).toHaveValue('ЕГРН');
    expect(dialog().getByLabelText('Срок')).toHaveValue('');
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Сохранено')).toBeInTheDocument();
    expect(JSON.stringify(server.bodyOf('PUT /api/v1/tasks/8'))).toBe('{"title":"Заказать выписку","description":"ЕГРН","priority":"Low","dueAt":null}');
    expect(JSON.stringify(server.bodyOf('PATCH /api/v1/tasks/8/assign'))).toBe('{"userId":99}');
  });

  it('keeps the modal open with the failure when the assignment is refused after the PUT', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({
      'PUT /api/v1/tasks/7': () => null,
      'PATCH /api/v1/tasks/7/assign': failWith('Сотрудник неактивен'),
    });
    render(TasksPage, { id: null });

    await user.click(await screen.findByText('Позвонить клиенту'));
    await user.clear(dialog().getByLabelText('Название *'));
    await user.paste('Перезвонить клиенту');
    await user.selectOptions(dialog().getByLabelText('Исполнитель'), 'Борис Орлов');
    server.route(PAGE_1, () => ({ items: [{ ...TASKS[0], title: 'Перезвонить клиенту' }, TASKS[1]], total: 2 }));
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));

    expect(await screen.findByText('Сотрудник неактивен')).toHaveClass('error');
    expect(dialog().getByLabelText('Название *')).toHaveValue('Перезвонить клиенту');
    expect(dialog().getByLabelText('Исполнитель')).toHaveValue('5');
    expect(dialog().getByRole('button', { name: 'Сохранить' })).toBeEnabled();
    expect(screen.queryByText('Сохранено')).toBeNull();
    // The stored edit shows in the table behind the modal, without the spinner.
    expect(await screen.findByRole('cell', { name: 'Перезвонить клиенту' })).toBeInTheDocument();
    expect(screen.getByText('Сотрудник неактивен')).toBeInTheDocument();
    expect(server.requests().slice(2)).toEqual(['PUT /api/v1/tasks/7', 'PATCH /api/v1/tasks/7/assign', PAGE_1]);
  });

  it('keeps everything typed when the creation fails, and discards the form on "Отмена"', async () => {
    const user = userEvent.setup();
    const server = serverWithTasks({ 'POST /api/v1/tasks': failWith('Поле «title»: название задачи не может быть пустым') });
    render(TasksPage, { id: null });

    await user.click(await screen.findByRole('button', { name: '+ Новая задача' }));
    await user.type(dialog().getByLabelText('Название *'), ' ');
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Поле «title»: название задачи не может быть пустым')).toHaveClass('error');
    expect(dialog().getByLabelText('Название *')).toHaveValue(' ');

    // What was typed is not stored: closing asks, and a no keeps it.
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await user.click(dialog().getByRole('button', { name: 'Отмена' }));
    expect(confirm).toHaveBeenCalledWith('Есть несохранённые изменения. Уйти без сохранения?');
    expect(dialog().getByLabelText('Название *')).toHaveValue(' ');
    confirm.mockReturnValue(true);
    await user.click(dialog().getByRole('button', { name: 'Отмена' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.click(screen.getByRole('button', { name: '+ Новая задача' }));
    expect(dialog().getByLabelText('Название *')).toHaveValue('');
    // An untouched form closes without a word.
    confirm.mockClear();
    await user.click(dialog().getByRole('button', { name: 'Отмена' }));
    expect(confirm).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(server.requests().slice(2)).toEqual(['POST /api/v1/tasks']);
  });
});
