// The leads list and its new-lead modal with answers held back and released
// out of order, and the keyboard kept inside the open modal.
import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { fakeServer } from '../foundation/testing/fakeServer';
import LeadsPage from './LeadsPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];
const ROW = { id: 31, contactName: 'Пётр Иванов', phone: null, source: 'Api', status: 'New', assignedManagerId: 2, createdAt: '' };
const FIRST_PAGE = 'GET /api/v1/leads?page=1&pageSize=20';
const CREATE = 'POST /api/v1/leads';

function leadsServer() {
  return fakeServer({
    'GET /api/v1/team': () => TEAM,
    [FIRST_PAGE]: () => ({ items: [ROW], total: 1 }),
    [CREATE]: () => ({ id: 40 }),
  });
}

const modal = () => within(screen.getByRole('dialog', { name: 'Новая заявка' }));
const nameField = () => modal().getByLabelText('Имя клиента *');
const created = (server: ReturnType<typeof leadsServer>) => server.requests().filter((r) => r === CREATE);

/** "Анна" typed, "Создать" pressed with the answer held, and the modal closed. */
async function annaSentThenClosed() {
  const user = userEvent.setup();
  const server = leadsServer();
  render(LeadsPage, { id: null });
  await screen.findByText('Пётр Иванов');
  await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
  await user.type(nameField(), 'Анна');
  const create = server.hold(CREATE);
  await user.click(modal().getByRole('button', { name: 'Создать' }));
  await user.click(modal().getByRole('button', { name: 'Отмена' }));
  return { user, server, create };
}

beforeEach(() => {
  window.location.hash = '#/leads';
});

describe('new lead: answers out of order', () => {
  it('closed while it creates "Анна", reopened and renamed "Борис": the late answer keeps "Борис" open', async () => {
    const { user, server, create } = await annaSentThenClosed();

    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    expect(modal().getByRole('button', { name: 'Создать' })).toBeEnabled();
    await user.clear(nameField());
    await user.type(nameField(), 'Борис');
    await create.release();
    expect(nameField()).toHaveValue('Борис');
    expect(modal().getByRole('button', { name: 'Создать' })).toBeEnabled();

    await user.click(modal().getByRole('button', { name: 'Создать' }));
    await create.release();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(created(server)).toHaveLength(2);
    expect((server.bodyOf(CREATE) as { contactName: string }).contactName).toBe('Борис');
  });

  it.each([
    ['left closed, the draft that was created is emptied', false, ''],
    ['reopened, the draft shown is left as it is', true, 'Анна'],
  ])('a late success with the modal %s', async (_, reopen, expected) => {
    const { user, create } = await annaSentThenClosed();
    if (reopen) await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    await create.release();
    expect(await screen.findByText('Заявка создана')).toBeInTheDocument();

    if (!reopen) await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    expect(nameField()).toHaveValue(expected);
  });

  it('a double click on "Создать" creates one lead', async () => {
    const user = userEvent.setup();
    const server = leadsServer();
    render(LeadsPage, { id: null });
    await user.click(await screen.findByRole('button', { name: '+ Новая заявка' }));
    await user.type(nameField(), 'Анна');
    const create = server.hold(CREATE);
    await user.dblClick(modal().getByRole('button', { name: 'Создать' }));
    await create.releaseAll();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(created(server)).toHaveLength(1);
  });

  it('a modal opened while the first page loads offers the members already known', async () => {
    const user = userEvent.setup();
    const server = leadsServer();
    const page = server.hold(FIRST_PAGE);
    render(LeadsPage, { id: null });
    await waitFor(() => expect(page.count).toBe(1));

    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    const managers = within(modal().getByLabelText('Менеджер')).getAllByRole('option');
    expect(managers.map((o) => o.textContent)).toEqual(['— не назначен —', 'Борис', 'Анна']);
    await page.release();
  });

  it('Tab and Shift+Tab stay inside the open modal', async () => {
    const user = userEvent.setup();
    leadsServer();
    render(LeadsPage, { id: null });
    await screen.findByText('Пётр Иванов');
    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    await user.type(nameField(), 'Анна');
    const dialog = screen.getByRole('dialog');

    // Past the first control ("×") the way goes round to the last one.
    await user.tab({ shift: true });
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(modal().getByRole('button', { name: 'Создать' }));
    for (let i = 0; i < 12; i++) {
      await user.tab({ shift: true });
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
    }
    for (let i = 0; i < 12; i++) {
      await user.tab();
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
    }
    expect(nameField()).toHaveValue('Анна');
  });
});
