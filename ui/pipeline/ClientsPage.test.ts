import { render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import ClientsPage from './ClientsPage.svelte';

const ROWS = [
  { id: 4, name: 'Анна Белова', phone: '+7 (916) 111-22-33', email: 'anna@mail.ru', leadCount: 0, createdAt: '2025-02-03T21:30:00Z' },
  { id: 9, name: 'Олег Рыбин', phone: null, leadCount: 5, createdAt: '2025-01-10T09:00:00Z' },
];

const pagePath = (page: number, q = '') => `GET /api/v1/clients?${q ? `q=${q}&` : ''}page=${page}&pageSize=20`;

function cellsOf(name: string): string[] {
  const row = screen.getByText(name).closest('tr') as HTMLElement;
  return within(row)
    .getAllByRole('cell')
    .map((cell) => cell.textContent ?? '');
}

beforeEach(() => {
  window.location.hash = '#/clients';
});

describe('clients list', () => {
  it('shows the page with its marks and opens a client from the row', async () => {
    const user = userEvent.setup();
    fakeServer({ [pagePath(1)]: () => ({ items: ROWS, total: 2 }) });
    render(ClientsPage, { id: null });

    expect(await screen.findByText('Анна Белова')).toBeInTheDocument();
    // Moscow time: the evening of 3 Feb UTC is already 4 Feb.
    expect(cellsOf('Анна Белова')).toEqual(['Анна Белова', '+7 (916) 111-22-33', 'anna@mail.ru', '0', '04.02.2025']);
    expect(cellsOf('Олег Рыбин')).toEqual(['Олег Рыбин', '—', '—', '5', '10.01.2025']);
    expect(screen.getByRole('columnheader', { name: 'Заявок' })).toHaveClass('t-num');
    expect(document.querySelector('.pager')).toBeNull();

    await user.click(screen.getByText('Олег Рыбин'));
    expect(window.location.hash).toBe('#/clients/9');
  });

  it('hands a phone or an e-mail to the system opener without opening the client', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ [pagePath(1)]: () => ({ items: ROWS, total: 2 }) }, { 'plugin:opener|open_url': () => null });
    render(ClientsPage, { id: null });

    const phone = await screen.findByRole('link', { name: '+7 (916) 111-22-33' });
    expect(phone).toHaveAttribute('href', 'tel:+79161112233');
    await user.click(phone);
    await user.click(screen.getByRole('link', { name: 'anna@mail.ru' }));
    expect(server.host.callsOf('plugin:opener|open_url').map((call) => call.args)).toEqual([
      { url: 'tel:+79161112233' },
      { url: 'mailto:anna@mail.ru' },
    ]);
    expect(window.location.hash).toBe('#/clients');
    // A row without them has no link at all.
    const bare = screen.getByText('Олег Рыбин').closest('tr') as HTMLElement;
    expect(within(bare).queryByRole('link')).toBeNull();
  });

  it('searches on Enter or "Найти" from page 1, with the text as typed', async () => {
    const user = userEvent.setup();
    const server = fakeServer({});
    for (const page of [1, 2, 3, 4]) server.route(pagePath(page), () => ({ items: [{ ...ROWS[0], id: page }], total: 80 }));
    server.route(pagePath(1, '+%D0%B0%D0%BD+'), () => ({ items: [ROWS[0]], total: 1 }));
    server.route(pagePath(1, '+++'), () => ({ items: [], total: 0 }));
    render(ClientsPage, { id: null });

    for (const page of [2, 3, 4]) {
      await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
      await screen.findByText(`Стр. ${page} из 4 · всего 80`);
    }
    const search = screen.getByPlaceholderText('Поиск по имени/телефону…');
    await user.type(search, ' ан ');
    expect(server.requests()).toHaveLength(4);
    await user.type(search, '{Enter}');
    expect(await screen.findByText('Анна Белова')).toBeInTheDocument();
    expect(document.querySelector('.pager')).toBeNull();

    await user.clear(search);
    await user.type(search, '   ');
    await user.click(screen.getByRole('button', { name: 'Найти' }));
    expect(await screen.findByText('Клиентов нет')).toHaveClass('empty');
    expect(server.requests()).toEqual([
      pagePath(1),
      pagePath(2),
      pagePath(3),
      pagePath(4),
      pagePath(1, '+%D0%B0%D0%BD+'),
      pagePath(1, '+++'),
    ]);
  });

  it('keeps the last rows when a load fails and counts a missing total as 0', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ [pagePath(1)]: () => ({ items: ROWS, total: 21 }), [pagePath(2)]: failWith('Сервер недоступен') });
    render(ClientsPage, { id: null });

    await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(screen.getByText('Анна Белова')).toBeInTheDocument();
    expect(screen.getByText('Стр. 2 из 2 · всего 21')).toBeInTheDocument();

    server.route(pagePath(1), () => ({ items: ROWS }));
    await user.click(screen.getByRole('button', { name: '← Назад' }));
    expect(await screen.findByText('Олег Рыбин')).toBeInTheDocument();
    expect(document.querySelector('.error')).toBeNull();
    expect(document.querySelector('.pager')).toBeNull();
  });
});
