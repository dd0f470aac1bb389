// The lead card with answers held back and released out of order: an older
// reload of the lead never lands after a newer one, and nothing lands once
// the card is gone.
import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { fakeServer } from '../foundation/testing/fakeServer';
import LeadCardPage from './LeadCardPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];
const LEAD = {
  contactName: 'Пётр Иванов',
  source: 'CIAN',
  createdAt: '2024-03-05T09:07:00Z',
  status: 'InProgress',
  assignedManagerId: 2,
  activities: [],
};
const TEAM_GET = 'GET /api/v1/team';
const LEAD_GET = 'GET /api/v1/leads/7';
const STATUS = 'PATCH /api/v1/leads/7/status';
const ASSIGN = 'PATCH /api/v1/leads/7/assign';

const select = (label: string) => screen.getByLabelText(label) as HTMLSelectElement;
const badge = () => document.querySelector('.badge') as HTMLElement;

function leadServer() {
  let stored = LEAD;
  const server = fakeServer({
    [TEAM_GET]: () => TEAM,
    [LEAD_GET]: () => stored,
    [STATUS]: (body) => (stored = { ...stored, ...(body as { status: string }) }),
    [ASSIGN]: (body) => (stored = { ...stored, assignedManagerId: Number((body as { managerId: string }).managerId) }),
  });
  return server;
}

beforeEach(() => {
  window.location.hash = '#/leads/7';
});

describe('lead card: answers out of order', () => {
  it.each([
    ['the older reload last', [1, 0]],
    ['in order', [0, 0]],
  ])('two changes whose reloads answer %s: the card shows both', async (_, order) => {
    const user = userEvent.setup();
    const server = leadServer();
    render(LeadCardPage, { id: 7 });
    await screen.findByRole('heading', { name: 'Пётр Иванов' });

    const reloads = server.hold(LEAD_GET);
    await user.selectOptions(select('Статус'), 'Won');
    await waitFor(() => expect(reloads.count).toBe(1));
    await user.selectOptions(select('Менеджер'), 'Борис');
    await waitFor(() => expect(reloads.count).toBe(2));
    await reloads.releaseInOrder(order);

    await waitFor(() => expect(select('Менеджер')).toBeEnabled());
    expect(select('Статус').value).toBe('Won');
    expect(badge()).toHaveTextContent('Успех');
    expect(select('Менеджер').value).toBe('5');
    expect(server.bodyOf(ASSIGN)).toEqual({ managerId: '5' });
  });

  it('a status choice is disabled while it is sent: a second choice sends nothing', async () => {
    const user = userEvent.setup();
    const server = leadServer();
    render(LeadCardPage, { id: 7 });
    await screen.findByRole('heading', { name: 'Пётр Иванов' });

    const patch = server.hold(STATUS);
    await user.selectOptions(select('Статус'), 'Won');
    expect(select('Статус')).toBeDisabled();
    await user.selectOptions(select('Статус'), 'Lost').catch(() => undefined);
    await patch.releaseAll();
    expect(server.requests().filter((r) => r === STATUS)).toEqual([STATUS]);
  });

  it.each([
    ['while the members load', TEAM_GET, [TEAM_GET]],
    ['while the lead loads', LEAD_GET, [TEAM_GET, LEAD_GET]],
  ])('a card left %s asks for nothing more and shows nothing', async (_, key, sent) => {
    const server = leadServer();
    const answer = server.hold(key);
    const { unmount } = render(LeadCardPage, { id: 7 });
    await waitFor(() => expect(answer.count).toBe(1));
    unmount();
    await answer.release();
    expect(server.requests()).toEqual(sent);
  });

  it('a status change answered after the card was left reloads nothing', async () => {
    const user = userEvent.setup();
    const server = leadServer();
    const { unmount } = render(LeadCardPage, { id: 7 });
    await screen.findByRole('heading', { name: 'Пётр Иванов' });
    const patch = server.hold(STATUS);
    await user.selectOptions(select('Статус'), 'Won');
    unmount();
    await patch.release();
    expect(server.requests()).toEqual([TEAM_GET, LEAD_GET, STATUS]);
  });
});
