// The team screen with answers held back and released out of order.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeServer } from '../../foundation/testing/fakeServer';
import TeamPage from './TeamPage.svelte';

const MEMBERS = '/api/v1/team/members';
const member = (id: number, firstName: string) => ({
  id,
  displayName: `${firstName} Петров`,
  email: `m${id}@velmar.ru`,
  roleCode: 'manager',
  roleName: 'Риелтор',
  status: 'Active',
  firstName,
  lastName: 'Петров',
  phone: null,
  officeId: null,
  isOfficeHead: false,
});

async function shown() {
  const server = fakeServer({
    [`GET ${MEMBERS}`]: () => [member(4, 'Алексей'), member(5, 'Борис')],
    'GET /api/v1/team/roles': () => [{ code: 'manager', name: 'Риелтор' }],
    'GET /api/v1/offices': () => [],
    'GET /api/v1/team/4/activity': () => [],
    'GET /api/v1/team/5/activity': () => [],
    'PUT /api/v1/team/4/contacts': () => null,
    'POST /api/v1/team/invite': () => ({ id: 9, tempPassword: 'Vm-1' }),
    'POST /api/v1/team/4/reset-password': () => ({ tempPassword: 'Vm-2' }),
    'DELETE /api/v1/team/4': () => null,
  });
  render(TeamPage, { id: null });
  await screen.findByText('Борис Петров');
  return { server, user: userEvent.setup() };
}

const rowOf = (name: string) => within(screen.getByText(name, { selector: 'td' }).closest('tr') as HTMLElement);
const changes = (server: Awaited<ReturnType<typeof shown>>['server']) => server.requests().filter((r) => !r.startsWith('GET'));

afterEach(() => vi.restoreAllMocks());

describe('team: answers out of order', { timeout: 30000 }, () => {
  it("member 4's late success leaves member 5's card open with what was typed", async () => {
    const { server, user } = await shown();
    await user.click(rowOf('Алексей Петров').getByRole('button', { name: 'Изм.' }));
    const save = server.hold('PUT /api/v1/team/4/contacts');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await user.click(screen.getByRole('button', { name: 'Отмена' }));
    await user.click(rowOf('Борис Петров').getByRole('button', { name: 'Изм.' }));
    expect(screen.getByRole('button', { name: 'Сохранить' })).toBeEnabled();
    await user.type(screen.getByLabelText('Instagram'), '@boris');
    await save.release();

    expect(await screen.findByText('Сохранено')).toBeInTheDocument();
    expect(screen.getByLabelText('Имя')).toHaveValue('Борис');
    expect(screen.getByLabelText('Instagram')).toHaveValue('@boris');
  });

  it('an invitation answered after the modal was reopened keeps the reopened form and still shows the password', async () => {
    const { server, user } = await shown();
    await user.click(screen.getByRole('button', { name: '+ Пригласить' }));
    await user.type(screen.getByLabelText('Email *'), 'new@velmar.ru');
    const invite = server.hold('POST /api/v1/team/invite');
    await user.click(screen.getByRole('button', { name: 'Пригласить' }));
    await user.click(screen.getByRole('button', { name: 'Отмена' }));
    await user.click(screen.getByRole('button', { name: '+ Пригласить' }));
    await user.type(screen.getByLabelText('Имя'), 'Иван');
    await invite.release();

    await waitFor(() => expect(document.querySelector('.notice')).toHaveTextContent('Vm-1'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(screen.getByLabelText('Email *')).toHaveValue('new@velmar.ru');
    expect(screen.getByLabelText('Имя')).toHaveValue('Иван');
  });

  it.each([
    ['✕', 'Удалить: Алексей Петров', 'DELETE /api/v1/team/4'],
    ['Пароль', 'Пароль', 'POST /api/v1/team/4/reset-password'],
  ])('a double "%s" with two OKs sends once', async (_, name, key) => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { server } = await shown();
    const held = server.hold(key);
    const button = rowOf('Алексей Петров').getByRole('button', { name });
    await fireEvent.click(button);
    await fireEvent.click(button);
    expect(button).toBeDisabled();
    await held.releaseAll();
    expect(changes(server)).toEqual([key]);
  });
});
