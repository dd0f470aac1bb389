// The call journal with page answers held back and released out of order:
// the rows on screen always belong to the page the pager shows.
import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { fakeServer, THREE_LOADS_ORDERS } from '../foundation/testing/fakeServer';
import CallsPage from './CallsPage.svelte';

const callOn = (page: number) => ({ id: page, callDate: '2025-02-03T07:05:00Z', direction: 'In', callerNumber: `10${page}`, status: 'Принят' });
const pagePath = (n: number) => `GET /api/v1/calls?page=${n}&pageSize=20`;

beforeEach(() => {
  window.location.hash = '#/calls';
});

describe('calls: page answers out of order', () => {
  // Gates in the order the loads went out: 0 = page 2, 1 = page 3, 2 = page 2 again.
  it.each(THREE_LOADS_ORDERS)('forward, forward, back answered %s: page 2 shows', async (_, order) => {
    const user = userEvent.setup();
    const server = fakeServer(Object.fromEntries([1, 2, 3].map((n) => [pagePath(n), () => ({ items: [callOn(n)], total: 60 })])));
    render(CallsPage, { id: null });
    await screen.findByText('101');

    const loads = server.hold(/^GET \/api\/v1\/calls/);
    await user.click(screen.getByRole('button', { name: 'Вперёд →' }));
    await user.click(screen.getByRole('button', { name: 'Вперёд →' }));
    await user.click(screen.getByRole('button', { name: '← Назад' }));
    await waitFor(() => expect(loads.count).toBe(3));
    await loads.releaseInOrder(order);

    await waitFor(() => expect(document.querySelector('.spinner')).toBeNull());
    expect(screen.getByText('102')).toBeInTheDocument();
    expect(screen.queryByText('103')).toBeNull();
    expect(screen.getByText(/Стр\. 2 из 3/)).toBeInTheDocument();
  });
});
