import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import DashboardPage from './DashboardPage.svelte';

const DASHBOARD = 'GET /api/v1/dashboard';

const RECENT = [
  { id: 41, contactName: 'Пётр Иванов', phone: null, source: 'Avito', status: 'Won', createdAt: '2024-03-05T09:07:00Z' },
];

const tiles = () =>
  [...document.querySelectorAll('.kpis .kpi')].map((tile) => [
    tile.querySelector('.v')?.textContent,
    tile.querySelector('.l')?.textContent,
  ]);

beforeEach(() => {
  window.location.hash = '#/dashboard';
});

describe('dashboard', () => {
  it('shows the eight figures as plain digits and opens a recent lead', async () => {
    const server = fakeServer({
      [DASHBOARD]: () => ({
        kpis: { myActiveObjects: 12345, myNewLeads: null, myInProgressLeads: 3, myObjectViews30: 0 },
        recentLeads: RECENT,
      }),
    });
    render(DashboardPage, { id: null });

    const row = (await screen.findByText('Пётр Иванов')).closest('tr') as HTMLElement;
    expect(tiles()).toEqual([
      ['12345', 'Активные объекты'],
      ['0', 'Новые заявки'],
      ['3', 'Заявки в работе'],
      ['0', 'Открытые задачи'],
      ['0', 'Просроченные задачи'],
      ['0', 'Черновики объектов'],
      ['0', 'Заявок за неделю'],
      ['0', 'Просмотры (30 дн.)'],
    ]);
    expect(within(row).getAllByRole('cell').map((c) => c.textContent)).toEqual([
      'Пётр Иванов',
      '—',
      'Авито',
      'Успех',
      '05.03.2024, 12:07',
    ]);
    expect(within(row).getByText('Успех')).toHaveClass('badge', 'ok');
    expect(server.requests()).toEqual([DASHBOARD]);

    await userEvent.setup().click(row);
    expect(window.location.hash).toBe('#/leads/41');
  });

  it.each([
    ['known to the team', { email: 'anna@agency.ru' }, () => [{ id: 4, email: 'anna@agency.ru' }], '#/leads?status=New&manager=4'],
    ['not found in the team', { email: 'anna@agency.ru' }, () => [{ id: 5, email: 'boris@agency.ru' }], '#/leads?status=New'],
    ['whose team fails to load', { email: 'anna@agency.ru' }, failWith('нет доступа'), '#/leads?status=New'],
  ])('a tile opens its list filtered to a user %s', async (_name, profile, team, hash) => {
    const user = userEvent.setup();
    const server = fakeServer({
      [DASHBOARD]: () => ({ kpis: { myNewLeads: 2 }, recentLeads: [] }),
      'GET /api/v1/profile': () => profile,
      'GET /api/v1/team': team,
    });
    render(DashboardPage, { id: null });

    const tile = await screen.findByRole('button', { name: /Новые заявки/ });
    expect(screen.queryByRole('button', { name: /Просмотры/ })).toBeNull();
    expect(server.requests()).toEqual([DASHBOARD]);
    await user.click(tile);
    await waitFor(() => expect(window.location.hash).toBe(hash));
  });

  it.each([
    ['no kpis and no recent leads', {}],
    ['null kpis and an empty list', { kpis: null, recentLeads: [] }],
  ])('with %s shows no tiles and the empty note', async (_name, answer) => {
    fakeServer({ [DASHBOARD]: () => answer });
    render(DashboardPage, { id: null });
    expect(await screen.findByText('Заявок пока нет')).toHaveClass('empty');
    expect(screen.getByRole('heading', { name: 'Последние заявки' })).toBeInTheDocument();
    expect(tiles()).toEqual([]);
  });

  it('shows only the failure when the load fails', async () => {
    fakeServer({ [DASHBOARD]: failWith('Сервер недоступен') });
    render(DashboardPage, { id: null });
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(document.querySelector('.kpis')).toBeNull();
    expect(document.querySelector('.card')).toBeNull();
  });
});
