import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../foundation/testing/fakeHost';
import { failWith, fakeServer, type RouteHandler } from '../../foundation/testing/fakeServer';
import OfficesPage from './OfficesPage.svelte';

const LOAD = ['GET /api/v1/offices', 'GET /api/v1/team'];

const ROWS = [
  { id: 1, name: 'Центральный офис', isHeadOffice: true, phone: '+7 (495) 120-45-67', managerCount: 4 },
  { id: 3, name: 'Офис в Химках', isHeadOffice: false, phone: null, managerCount: 0 },
];
const TEAM = [
  { id: 1, name: 'Ольга Смирнова' },
  { id: 5, name: 'Марина Соколова' },
];

function offices(routes: Record<string, RouteHandler> = {}) {
  return fakeServer({
    'GET /api/v1/offices': () => ROWS,
    'GET /api/v1/team': () => TEAM,
    'GET /api/v1/offices/3': () => ({ id: 3, name: 'Офис в Химках', isHeadOffice: false, phone: null, headUserId: null }),
    'GET /api/v1/offices/1': () => ({ ...ROWS[0], headUserId: 1 }),
    ...routes,
  });
}

async function shown(routes: Record<string, RouteHandler> = {}) {
  const server = offices(routes);
  render(OfficesPage, { id: null });
  await screen.findByText('Офис в Химках');
  await waitFor(() => expect(server.requests()).toEqual(LOAD));
  return { server, user: userEvent.setup() };
}

const rowOf = (name: string) => screen.getByText(name, { exact: false, selector: 'td' }).closest('tr') as HTMLTableRowElement;
const head = () => screen.getByLabelText('Руководитель') as HTMLSelectElement;

afterEach(() => vi.restoreAllMocks());

describe('offices', { timeout: 30000 }, () => {
  it('lists the offices with the head-office badge, phones and member counts', async () => {
    await shown();
    const central = rowOf('Центральный офис');
    expect(within(central).getByText('головной')).toHaveClass('badge', 'muted');
    expect([...central.cells].map((c) => c.textContent?.trim())).toEqual([
      'Центральный офисголовной',
      '+7 (495) 120-45-67',
      '4',
      'Изм. ✕',
    ]);
    expect([...rowOf('Офис в Химках').cells].slice(1, 3).map((c) => c.textContent)).toEqual(['—', '0']);
  });

  it('shows the list failure, does not ask for members, and shows the empty note', async () => {
    const server = offices({ 'GET /api/v1/offices': failWith('Сервер недоступен') });
    render(OfficesPage, { id: null });
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(screen.getByText('Офисов нет')).toHaveClass('empty');
    expect(server.requests()).toEqual(LOAD.slice(0, 1));
  });

  it('creates an office with only a name: no phone, no head, not the head office', async () => {
    const saved = deferred<unknown>();
    const { server, user } = await shown({ 'POST /api/v1/offices': () => saved.promise });
    await user.click(screen.getByRole('button', { name: '+ Новый офис' }));
    expect(screen.getByRole('heading', { name: 'Новый офис' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Сохранить' })).toBeDisabled();
    expect(within(head()).getAllByRole('option').map((o) => o.textContent)).toEqual(['—', 'Ольга Смирнова', 'Марина Соколова']);
    await user.type(screen.getByLabelText('Название *'), '  ');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(screen.getByRole('button', { name: '…' })).toBeDisabled();
    saved.resolve({ id: 9 });
    expect(await screen.findByText('Сохранено')).toHaveClass('success');
    expect(JSON.stringify(server.bodyOf('POST /api/v1/offices'))).toBe(
      '{"name":"  ","isHeadOffice":false,"phone":null,"headUserId":null}',
    );
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(server.requests()).toEqual([...LOAD, 'POST /api/v1/offices', ...LOAD]));
  });

  it('edits an office with a new head and phone', async () => {
    const { server, user } = await shown({ 'PUT /api/v1/offices/3': () => null });
    await user.click(within(rowOf('Офис в Химках')).getByRole('button', { name: 'Изм.' }));
    expect(await screen.findByRole('heading', { name: 'Офис' })).toBeInTheDocument();
    expect(screen.getByLabelText('Телефон')).toHaveValue('');
    expect(head().value).toBe('');
    await user.type(screen.getByLabelText('Телефон'), '8 495 000');
    await user.selectOptions(head(), 'Марина Соколова');
    await user.click(screen.getByRole('checkbox', { name: 'Головной офис' }));
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await screen.findByText('Сохранено');
    expect(JSON.stringify(server.bodyOf('PUT /api/v1/offices/3'))).toBe(
      '{"name":"Офис в Химках","isHeadOffice":true,"phone":"8 495 000","headUserId":5}',
    );
  });

  it('sends an untouched head unchanged when the member list is missing', async () => {
    const { server, user } = await shown({ 'GET /api/v1/team': failWith('нет доступа'), 'PUT /api/v1/offices/1': () => null });
    expect(document.querySelector('.error')).toBeNull();
    await user.click(within(rowOf('Центральный офис')).getByRole('button', { name: 'Изм.' }));
    await screen.findByRole('heading', { name: 'Офис' });
    expect(within(head()).getAllByRole('option').map((o) => o.textContent)).toEqual(['—']);
    expect(head().selectedIndex).toBe(-1);
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await screen.findByText('Сохранено');
    expect(server.bodyOf('PUT /api/v1/offices/1')).toMatchObject({ headUserId: 1, isHeadOffice: true });
  });

  it('shows a refused save behind the open modal and keeps what was typed', async () => {
    const { user } = await shown({ 'POST /api/v1/offices': failWith('Офис «Юг» уже есть') });
    await user.click(screen.getByRole('button', { name: '+ Новый офис' }));
    await user.type(screen.getByLabelText('Название *'), 'Юг');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    expect(await screen.findByText('Офис «Юг» уже есть')).toHaveClass('error');
    expect(screen.getByLabelText('Название *')).toHaveValue('Юг');
  });

  it('opens nothing for an office the server no longer has', async () => {
    const { user } = await shown({ 'GET /api/v1/offices/3': failWith('Офис не найден') });
    await user.click(within(rowOf('Офис в Химках')).getByRole('button', { name: 'Изм.' }));
    expect(await screen.findByText('Офис не найден')).toHaveClass('error');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('deletes only after the question', async () => {
    const { server, user } = await shown({ 'DELETE /api/v1/offices/3': () => null });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    const remove = () => user.click(screen.getByRole('button', { name: 'Удалить: Офис в Химках' }));
    await remove();
    expect(confirm).toHaveBeenLastCalledWith('Удалить офис «Офис в Химках»?');
    expect(server.requests()).toEqual(LOAD);
    await remove();
    expect(await screen.findByText('Офис удалён')).toHaveClass('success');
    await waitFor(() => expect(server.requests()).toEqual([...LOAD, 'DELETE /api/v1/offices/3', ...LOAD]));
  });
});

describe('a change in a row', { timeout: 30000 }, () => {
  it.each([
    [
      'a delete',
      { 'DELETE /api/v1/offices/3': () => null },
      async (user: ReturnType<typeof userEvent.setup>) => {
        vi.spyOn(window, 'confirm').mockReturnValue(true);
        await user.click(screen.getByRole('button', { name: 'Удалить: Офис в Химках' }));
      },
    ],
    [
      "the modal's save",
      { 'PUT /api/v1/offices/3': () => null },
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.click(within(rowOf('Офис в Химках')).getByRole('button', { name: 'Изм.' }));
        await screen.findByRole('heading', { name: 'Офис' });
        await user.click(screen.getByRole('button', { name: 'Сохранить' }));
      },
    ],
  ])('after %s the table stays where it is while the list reloads', async (_name, routes, change) => {
    const { server, user } = await shown(routes);
    const reload = server.hold('GET /api/v1/offices');
    const before = server.requests().length;
    await change(user);
    await waitFor(() => expect(server.requests().slice(before)).toContain('GET /api/v1/offices'));
    expect(document.querySelector('.spinner')).toBeNull();
    expect(rowOf('Центральный офис')).toBeInTheDocument();
    await reload.release(0);
    await waitFor(() => expect(server.requests().slice(-2)).toEqual(LOAD));
    expect(document.querySelector('.spinner')).toBeNull();
  });
});
