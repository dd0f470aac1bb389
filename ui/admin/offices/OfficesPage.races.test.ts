// The offices screen with answers held back and released out of order.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, fakeServer } from '../../foundation/testing/fakeServer';
import OfficesPage from './OfficesPage.svelte';

const ROWS = [
  { id: 1, name: 'Центральный офис', isHeadOffice: true, phone: null, managerCount: 4 },
  { id: 3, name: 'Офис в Химках', isHeadOffice: false, phone: null, managerCount: 0 },
];
const TEAM = [
  { id: 1, name: 'Ольга Смирнова' },
  { id: 5, name: 'Марина Соколова' },
];

async function shown() {
  const server = fakeServer({
    'GET /api/v1/offices': () => ROWS,
    'GET /api/v1/team': () => TEAM,
    'GET /api/v1/offices/1': () => ({ ...ROWS[0], headUserId: 1 }),
    'GET /api/v1/offices/3': () => ({ ...ROWS[1], headUserId: null }),
    'POST /api/v1/offices': () => ({ id: 9 }),
    'PUT /api/v1/offices/3': () => null,
    'DELETE /api/v1/offices/3': () => null,
  });
  render(OfficesPage, { id: null });
  await screen.findByText('Офис в Химках');
  return { server, user: userEvent.setup() };
}

const editButton = (name: string) =>
  within(screen.getByText(name, { exact: false, selector: 'td' }).closest('tr') as HTMLElement).getByRole('button', { name: 'Изм.' });
const dialog = () => within(screen.getByRole('dialog'));
const changes = (server: Awaited<ReturnType<typeof shown>>['server']) => server.requests().filter((r) => !r.startsWith('GET'));

afterEach(() => vi.restoreAllMocks());

describe('offices: answers out of order', { timeout: 30000 }, () => {
  it('a slow office read never takes over "+ Новый офис" opened meanwhile', async () => {
    const { server, user } = await shown();
    const read = server.hold('GET /api/v1/offices/3');
    await user.click(editButton('Офис в Химках'));
    await user.click(screen.getByRole('button', { name: '+ Новый офис' }));
    await user.type(dialog().getByLabelText('Название *'), 'Офис в Мытищах');
    await read.release();

    expect(dialog().getByRole('heading', { name: 'Новый офис' })).toBeInTheDocument();
    expect(dialog().getByLabelText('Название *')).toHaveValue('Офис в Мытищах');
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(changes(server)).toEqual(['POST /api/v1/offices']));
  });

  it('two "Изм." in a row: the office clicked last is the one shown, whatever answers last', async () => {
    const { server, user } = await shown();
    const reads = server.hold(/^GET \/api\/v1\/offices\/\d+$/);
    await user.click(editButton('Офис в Химках'));
    await user.click(editButton('Центральный офис'));
    await reads.release(1);
    await reads.release();
    expect(dialog().getByLabelText('Название *')).toHaveValue('Центральный офис');
  });

  it('a save that finishes late leaves a modal opened since alone', async () => {
    const { server, user } = await shown();
    await user.click(editButton('Офис в Химках'));
    await dialog().findByDisplayValue('Офис в Химках');
    const save = server.hold('PUT /api/v1/offices/3');
    await user.click(dialog().getByRole('button', { name: 'Сохранить' }));
    await user.click(dialog().getByRole('button', { name: 'Отмена' }));
    await user.click(screen.getByRole('button', { name: '+ Новый офис' }));
    await user.type(dialog().getByLabelText('Название *'), 'Офис в Мытищах');
    await save.release();

    expect(await screen.findByText('Сохранено')).toBeInTheDocument();
    expect(dialog().getByLabelText('Название *')).toHaveValue('Офис в Мытищах');
    expect(dialog().getByRole('button', { name: 'Сохранить' })).toBeEnabled();
  });

  it('a double click on "✕" and a second OK delete once', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { server } = await shown();
    const deletion = server.hold('DELETE /api/v1/offices/3');
    const remove = screen.getByRole('button', { name: 'Удалить: Офис в Химках' });
    await fireEvent.click(remove);
    await fireEvent.click(remove);
    expect(remove).toBeDisabled();
    await deletion.releaseAll();
    expect(changes(server)).toEqual(['DELETE /api/v1/offices/3']);
  });

  it('a member list that fails on a reload keeps the last list in "Руководитель"', async () => {
    const { server, user } = await shown();
    server.route('GET /api/v1/team', failWith('нет доступа'));
    await user.click(editButton('Офис в Химках'));
    await user.click(await dialog().findByRole('button', { name: 'Сохранить' }));
    await screen.findByText('Сохранено');
    await waitFor(() => expect(server.requests().at(-1)).toBe('GET /api/v1/team'));

    await user.click(editButton('Офис в Химках'));
    const heads = within(await dialog().findByLabelText('Руководитель')).getAllByRole('option');
    expect(heads.map((o) => o.textContent)).toEqual(['—', 'Ольга Смирнова', 'Марина Соколова']);
  });
});
