// The objects list with answers held back and released out of order: the
// rows on screen always belong to the filters the selects show.
import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { fakeServer, THREE_LOADS_ORDERS } from '../foundation/testing/fakeServer';
import ObjectsPage from './ObjectsPage.svelte';

const FLAT = { id: 11, title: 'Двушка у парка', propertyType: 'Apartment', dealType: 'Sale', status: 'Active' };
const STORE = { id: 12, title: 'Склад', propertyType: 'Commercial', dealType: 'Rent', status: 'Reserved' };
const ALL = 'GET /api/v1/objects?page=1&pageSize=20';
const RESERVED = 'GET /api/v1/objects?status=Reserved&page=1&pageSize=20';

beforeEach(() => {
  window.location.hash = '#/objects';
});

describe('objects: answers out of order', () => {
  // Gates in the order the loads went out: 0 = "Reserved", 1 = all, 2 = "Reserved" again.
  it.each(THREE_LOADS_ORDERS)('three quick status choices answered %s: the page of the last one shows', async (_, order) => {
    const user = userEvent.setup();
    const server = fakeServer({
      'GET /api/v1/team': () => [],
      [ALL]: () => ({ items: [FLAT, STORE], total: 2 }),
      [RESERVED]: () => ({ items: [STORE], total: 1 }),
    });
    render(ObjectsPage, { id: null });
    await screen.findByText('Двушка у парка');

    const loads = server.hold(/^GET \/api\/v1\/objects\?/);
    const status = screen.getByRole('combobox', { name: 'Статус' });
    await user.selectOptions(status, 'Reserved');
    await user.selectOptions(status, '');
    await user.selectOptions(status, 'Reserved');
    await waitFor(() => expect(loads.count).toBe(3));
    await loads.releaseInOrder(order);

    await waitFor(() => expect(document.querySelector('.spinner')).toBeNull());
    expect(screen.getByText('Склад')).toBeInTheDocument();
    expect(screen.queryByText('Двушка у парка')).toBeNull();
  });
});
