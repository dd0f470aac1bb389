// The roles screen with role reads held back and released out of order: the
// matrix shows the role clicked last, whatever answers last.
import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fakeServer } from '../../foundation/testing/fakeServer';
import RolesPage from './RolesPage.svelte';

const LIST = [
  { id: 1, code: 'owner', name: 'Владелец', isSystem: true, memberCount: 1 },
  { id: 7, code: 'custom_7', name: 'Стажёр', isSystem: false, memberCount: 2 },
];
const OWNER = { id: 1, code: 'owner', name: 'Владелец', isSystem: true, permissions: {} };
const INTERN = { id: 7, code: 'custom_7', name: 'Стажёр', isSystem: false, permissions: {} };

// The matrix has 64 controls: rendering it takes a while on a busy machine.
describe('roles: answers out of order', { timeout: 30000 }, () => {
  // Gates in the order of the clicks: 0 = "Владелец", 1 = "Стажёр".
  it.each([
    ['the first click\'s last', [1, 0]],
    ['in order', [0, 0]],
  ])('two role clicks answered %s: the matrix shows the role clicked last', async (_, order) => {
    const user = userEvent.setup();
    const server = fakeServer({
      'GET /api/v1/roles': () => LIST,
      'GET /api/v1/roles/1': () => OWNER,
      'GET /api/v1/roles/7': () => INTERN,
    });
    render(RolesPage, { id: null });
    await screen.findByRole('button', { name: /Владелец/ });

    const reads = server.hold(/^GET \/api\/v1\/roles\/\d+$/);
    await user.click(screen.getByRole('button', { name: /Владелец/ }));
    await user.click(screen.getByRole('button', { name: /Стажёр/ }));
    await waitFor(() => expect(reads.count).toBe(2));
    await reads.releaseInOrder(order);

    expect(await screen.findByRole('heading', { level: 2, name: 'Стажёр' })).toBeInTheDocument();
    expect(screen.queryByRole('heading', { level: 2, name: 'Владелец' })).toBeNull();
    expect(screen.getByRole('button', { name: /Стажёр/ })).toHaveClass('active');
  });
});
