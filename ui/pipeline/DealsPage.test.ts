import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import DealsPage from './DealsPage.svelte';

// In the order the server gives them, which the filter keeps.
const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];

const DEALS = [
  {
    id: 1,
    objectId: 41,
    objectTitle: 'Двушка у парка',
    dealType: 'Sale',
    amount: 12500000,
    managerName: 'Анна',
    officeName: 'Центральный офис',
    status: 'Completed',
    closedAt: '2025-02-03T10:00:00Z',
  },
  // A manager the team list lacks (blocked), no amount, no office, not closed.
  { id: 2, objectId: 42, objectTitle: 'Склад', dealType: 'Rent', amount: null, managerName: 'Наталья Новикова', status: 'Open', closedAt: null },
];

const ALL = 'GET /api/v1/deals?';

function cellsOf(title: string): string[] {
  const row = screen.getByText(title).closest('tr') as HTMLElement;
  return within(row)
    .getAllByRole('cell')
    .map((cell) => cell.textContent ?? '');
}

function tiles(): string[] {
  return [...document.querySelectorAll('.kpi')].map((tile) => tile.textContent ?? '');
}

beforeEach(() => {
  window.location.hash = '#/deals';
});

// Generous: the test machines are shared and jsdom renders slowly under load.
describe('deals', { timeout: 20000 }, () => {
  it('asks for the members and every deal together, then lists them with totals, labels, badges and marks', async () => {
    const team = deferred<unknown>();
    const server = fakeServer({
      'GET /api/v1/team': () => team.promise,
      [ALL]: () => ({ items: DEALS, totals: { count: 2, sum: 12500000 } }),
    });
    render(DealsPage, { id: null });

    // Both go out at once; the rows wait for the members that name people in them.
    await waitFor(() => expect(server.requests()).toEqual(['GET /api/v1/team', ALL]));
    expect(tiles()).toEqual(['0Сделок', '0 ₽Сумма']);
    team.resolve(TEAM);
    expect(await screen.findByText('Двушка у парка')).toBeInTheDocument();
    expect(server.requests()).toEqual(['GET /api/v1/team', ALL]);

    expect(cellsOf('Двушка у парка')).toEqual([
      'Двушка у парка',
      'Продажа',
      '12\u00a0500\u00a0000 ₽',
      'Анна',
      'Центральный офис',
      'Завершена',
      '03.02.2025',
    ]);
    expect(cellsOf('Склад')).toEqual(['Склад', 'Аренда', '—', 'Наталья Новикова', '—', 'Открыта', '—']);
    expect(screen.getByText('Завершена', { selector: 'span' })).toHaveClass('badge', 'ok');
    expect(screen.getByText('Открыта', { selector: 'span' })).toHaveClass('badge', 'muted');
    expect(tiles()).toEqual(['2Сделок', '12\u00a0500\u00a0000 ₽Сумма']);

    const options = (name: string) =>
      within(screen.getByRole('combobox', { name })).getAllByRole('option').map((o) => o.textContent);
    expect(options('Статус')).toEqual(['Статус: все', 'Открыта', 'Завершена', 'Отменена']);
    expect(options('Менеджер')).toEqual(['Менеджер: все', 'Борис', 'Анна']);
    expect(document.querySelector('.pager')).toBeNull();
  });

  it('shows zero totals for an answer without totals, and the empty note without items', async () => {
    fakeServer({ 'GET /api/v1/team': () => TEAM, [ALL]: () => ({}) });
    render(DealsPage, { id: null });

    expect(await screen.findByText('Сделок нет')).toHaveClass('empty');
    expect(tiles()).toEqual(['0Сделок', '0 ₽Сумма']);
  });

  it('filters at once, status before manager, keeping the held totals on the tiles while loading', async () => {
    const user = userEvent.setup();
    const open = deferred<unknown>();
    const server = fakeServer({
      'GET /api/v1/team': () => TEAM,
      [ALL]: () => ({ items: DEALS, totals: { count: 2, sum: 12500000 } }),
      'GET /api/v1/deals?status=Open': () => open.promise,
      'GET /api/v1/deals?status=Open&manager=2': () => ({ items: [DEALS[1]], totals: { count: 1, sum: 0 } }),
    });
    render(DealsPage, { id: null });
    await screen.findByText('Склад');

    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Open');
    await waitFor(() => expect(document.querySelector('.spinner')).not.toBeNull());
    expect(tiles()).toEqual(['2Сделок', '12\u00a0500\u00a0000 ₽Сумма']);
    open.resolve({ items: [DEALS[1]], totals: { count: 1, sum: 0 } });
    expect(await screen.findByText('Склад')).toBeInTheDocument();
    expect(screen.queryByText('Двушка у парка')).toBeNull();
    expect(tiles()).toEqual(['1Сделок', '0 ₽Сумма']);

    await user.selectOptions(screen.getByRole('combobox', { name: 'Менеджер' }), 'Анна');
    await waitFor(() => expect(server.requests()).toHaveLength(4));
    expect(server.requests().slice(1)).toEqual([ALL, 'GET /api/v1/deals?status=Open', 'GET /api/v1/deals?status=Open&manager=2']);
  });

  it('keeps the last rows and totals when a load fails', async () => {
    const user = userEvent.setup();
    fakeServer({
      'GET /api/v1/team': () => TEAM,
      [ALL]: () => ({ items: DEALS, totals: { count: 2, sum: 12500000 } }),
      'GET /api/v1/deals?status=Cancelled': failWith('Сервер недоступен'),
    });
    render(DealsPage, { id: null });
    await screen.findByText('Склад');

    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Cancelled');
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(screen.getByText('Двушка у парка')).toBeInTheDocument();
    expect(tiles()).toEqual(['2Сделок', '12\u00a0500\u00a0000 ₽Сумма']);
  });

  it('ignores a failed member list and opens the object of a deal, by click and by Enter', async () => {
    fakeServer({ 'GET /api/v1/team': failWith('нет доступа'), [ALL]: () => ({ items: DEALS, totals: { count: 2, sum: 1 } }) });
    render(DealsPage, { id: null });

    await fireEvent.click(await screen.findByText('Склад'));
    expect(window.location.hash).toBe('#/objects/42');
    const row = screen.getByText('Двушка у парка').closest('tr') as HTMLElement;
    row.focus();
    await fireEvent.keyDown(row, { key: 'Enter' });
    expect(window.location.hash).toBe('#/objects/41');
    expect(within(screen.getByRole('combobox', { name: 'Менеджер' })).getAllByRole('option')).toHaveLength(1);
    expect(document.querySelector('.error')).toBeNull();
  });
});
