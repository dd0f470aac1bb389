// The deals list with answers held back and released out of order: the rows
// and totals on screen always belong to the filters the selects show.
import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { fakeServer, THREE_LOADS_ORDERS } from '../foundation/testing/fakeServer';
import DealsPage from './DealsPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];
const SOLD = { id: 1, objectId: 41, objectTitle: 'Двушка у парка', dealType: 'Sale', amount: 100, managerName: 'Анна', status: 'Completed' };
const OPEN = { id: 2, objectId: 42, objectTitle: 'Склад', dealType: 'Rent', amount: null, managerName: 'Борис', status: 'Open' };
const ALL = 'GET /api/v1/deals?';
const OPEN_ONLY = 'GET /api/v1/deals?status=Open';

function dealsServer() {
  return fakeServer({
    'GET /api/v1/team': () => TEAM,
    [ALL]: () => ({ items: [SOLD, OPEN], totals: { count: 2, sum: 100 } }),
    [OPEN_ONLY]: () => ({ items: [OPEN], totals: { count: 1, sum: 0 } }),
  });
}

const tiles = () => [...document.querySelectorAll('.kpi .v')].map((tile) => tile.textContent);

beforeEach(() => {
  window.location.hash = '#/deals';
});

describe('deals: answers out of order', () => {
  // Gates are numbered in the order the loads went out: 0 = "Открыта", 1 = "Статус: все", 2 = "Открыта" again.
  it.each(THREE_LOADS_ORDERS)('three quick status choices answered %s: the page of the last one shows', async (_, order) => {
    const user = userEvent.setup();
    const server = dealsServer();
    render(DealsPage, { id: null });
    await screen.findByText('Двушка у парка');

    const loads = server.hold(/^GET \/api\/v1\/deals/);
    const status = screen.getByRole('combobox', { name: 'Статус' });
    await user.selectOptions(status, 'Open');
    await user.selectOptions(status, 'Статус: все');
    await user.selectOptions(status, 'Open');
    await waitFor(() => expect(loads.count).toBe(3));
    await loads.releaseInOrder(order);

    await waitFor(() => expect(document.querySelector('.spinner')).toBeNull());
    expect(screen.getByText('Склад')).toBeInTheDocument();
    expect(screen.queryByText('Двушка у парка')).toBeNull();
    expect(tiles()).toEqual(['1', '0 ₽']);
  });

  it('a status chosen while the first page loads: the first page never lands after it', async () => {
    const user = userEvent.setup();
    const server = dealsServer();
    const first = server.hold(ALL);
    render(DealsPage, { id: null });
    await waitFor(() => expect(first.count).toBe(1));

    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Open');
    expect(await screen.findByText('Склад')).toBeInTheDocument();
    await first.release();
    expect(screen.queryByText('Двушка у парка')).toBeNull();
    expect(tiles()).toEqual(['1', '0 ₽']);
  });
});
