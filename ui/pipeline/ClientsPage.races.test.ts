// The clients list with answers held back and released out of order: the
// rows on screen always belong to the search the field shows.
import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { fakeServer } from '../foundation/testing/fakeServer';
import ClientsPage from './ClientsPage.svelte';

const ANNA = { id: 4, name: 'Анна Белова', leadCount: 0 };
const OLEG = { id: 9, name: 'Олег Рыбин', leadCount: 5 };
const pagePath = (q = '') => `GET /api/v1/clients?${q ? `q=${q}&` : ''}page=1&pageSize=20`;

beforeEach(() => {
  window.location.hash = '#/clients';
});

describe('clients: answers out of order', () => {
  // Gates in the order the searches went out: 0 = "anna", 1 = "oleg".
  it.each([
    ['the older search last', [1, 0]],
    ['in order', [0, 0]],
  ])('two searches answered %s: the rows of the last one show', async (_, order) => {
    const user = userEvent.setup();
    const server = fakeServer({
      [pagePath()]: () => ({ items: [ANNA, OLEG], total: 2 }),
      [pagePath('anna')]: () => ({ items: [ANNA], total: 1 }),
      [pagePath('oleg')]: () => ({ items: [OLEG], total: 1 }),
    });
    render(ClientsPage, { id: null });
    await screen.findByText('Анна Белова');

    const loads = server.hold(/^GET \/api\/v1\/clients/);
    const search = screen.getByRole('textbox', { name: 'Поиск' });
    await user.type(search, 'anna{Enter}');
    await user.clear(search);
    await user.type(search, 'oleg{Enter}');
    await waitFor(() => expect(loads.count).toBe(2));
    await loads.releaseInOrder(order);

    await waitFor(() => expect(document.querySelector('.spinner')).toBeNull());
    expect(screen.getByText('Олег Рыбин')).toBeInTheDocument();
    expect(screen.queryByText('Анна Белова')).toBeNull();
  });
});
