import { render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import ClientCardPage from './ClientCardPage.svelte';

const CLIENT = {
  name: 'Олег Рыбин',
  phone: null,
  email: 'oleg@mail.ru',
  notes: null,
  leads: [
    { id: 31, status: 'Won', source: 'CIAN', createdAt: '2025-03-01T10:00:00Z' },
    { id: 12, status: 'Lost', source: 'Mystery', createdAt: '2025-01-20T10:00:00Z' },
  ],
};

const GET = 'GET /api/v1/clients/9';
const PUT = 'PUT /api/v1/clients/9';
const saveButton = () => screen.getByRole('button', { name: /^(Сохранить|…)$/ });

beforeEach(() => {
  window.location.hash = '#/clients/9';
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('client card', () => {
  it('shows the client and its leads; a lead opens its card', async () => {
    const user = userEvent.setup();
    fakeServer({ [GET]: () => CLIENT });
    render(ClientCardPage, { id: 9 });

    expect(screen.getByRole('heading', { name: 'Клиент #9' })).toBeInTheDocument();
    expect(saveButton()).toBeDisabled();
    expect(await screen.findByLabelText('Имя')).toHaveValue('Олег Рыбин');
    expect(screen.getByLabelText('Телефон')).toHaveValue('');
    expect(screen.getByLabelText('Email')).toHaveValue('oleg@mail.ru');
    expect(screen.getByLabelText('Заметки')).toHaveValue('');
    expect(saveButton()).toBeEnabled();

    const rows = within(screen.getByRole('table')).getAllByRole('row').slice(1);
    expect(rows.map((row) => within(row).getAllByRole('cell').map((cell) => cell.textContent))).toEqual([
      ['#31', 'Успех', 'ЦИАН', '01.03.2025'],
      ['#12', 'Отказ', 'Mystery', '20.01.2025'],
    ]);
    expect(screen.getByText('Успех')).toHaveClass('badge', 'ok');
    expect(screen.getByText('Отказ')).toHaveClass('badge', 'bad');

    await user.click(screen.getByText('#12'));
    expect(window.location.hash).toBe('#/leads/12');
  });

  it.each([[undefined], [null], [[]]])('shows "Заявок нет" for leads %j', async (leads) => {
    fakeServer({ [GET]: () => ({ ...CLIENT, leads }) });
    render(ClientCardPage, { id: 9 });
    expect(await screen.findByText('Заявок нет')).toHaveClass('muted');
    expect(screen.queryByRole('table')).toBeNull();
  });

  it('saves what the inputs hold: nulls for empty fields, the empty name as typed', async () => {
    const user = userEvent.setup();
    const answer = deferred<unknown>();
    const server = fakeServer({ [GET]: () => CLIENT, [PUT]: () => answer.promise });
    render(ClientCardPage, { id: 9 });

    await user.clear(await screen.findByLabelText('Имя'));
    await user.click(screen.getByLabelText('Заметки'));
    await user.paste('Перезвонить');
    await user.click(saveButton());
    expect(saveButton()).toHaveTextContent('…');
    expect(saveButton()).toBeDisabled();
    answer.resolve(null);

    expect(await screen.findByText('Сохранено')).toHaveClass('success');
    expect(JSON.stringify(server.bodyOf(PUT))).toBe('{"name":"","phone":null,"email":"oleg@mail.ru","notes":"Перезвонить"}');
    expect(server.requests()).toEqual([GET, PUT]);
    expect(screen.getByLabelText('Имя')).toHaveValue('');
    expect(saveButton()).toHaveTextContent('Сохранить');
  });

  it('keeps the inputs and shows the failure when the save is refused; a later save clears it', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ [GET]: () => CLIENT, [PUT]: failWith('Некорректный email') });
    render(ClientCardPage, { id: 9 });

    await user.clear(await screen.findByLabelText('Email'));
    await user.type(screen.getByLabelText('Email'), 'oleg@');
    await user.click(saveButton());
    expect(await screen.findByText('Некорректный email')).toHaveClass('error');
    expect(screen.getByLabelText('Email')).toHaveValue('oleg@');
    expect(screen.queryByText('Сохранено')).toBeNull();
    expect(saveButton()).toBeEnabled();

    server.route(PUT, () => null);
    await user.click(saveButton());
    expect(await screen.findByText('Сохранено')).toBeInTheDocument();
    expect(screen.queryByText('Некорректный email')).toBeNull();
  });

  it('says "Сохранено" only of what was sent: text typed while the save ran stays and counts as unsaved', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ [GET]: () => CLIENT, [PUT]: () => null });
    render(ClientCardPage, { id: 9 });
    await screen.findByLabelText('Имя');

    const save = server.hold(PUT);
    await user.click(saveButton());
    await user.type(screen.getByLabelText('Заметки'), 'Перезвонить');
    await save.release();
    expect(screen.getByLabelText('Заметки')).toHaveValue('Перезвонить');
    expect(JSON.stringify(server.bodyOf(PUT))).toBe('{"name":"Олег Рыбин","phone":null,"email":"oleg@mail.ru","notes":null}');
    expect(document.querySelector('.success')).toBeNull();

    await user.click(saveButton());
    await save.release();
    expect(await screen.findByText('Сохранено')).toHaveClass('success');
    await user.type(screen.getByLabelText('Имя'), 'в');
    expect(document.querySelector('.success')).toBeNull();
  });

  it('shows the error line alone and keeps "Сохранить" disabled when the client fails to load', async () => {
    const server = fakeServer({ [GET]: failWith('Клиент не найден') });
    render(ClientCardPage, { id: 9 });

    expect(await screen.findByText('Клиент не найден')).toHaveClass('error');
    expect(screen.queryByLabelText('Имя')).toBeNull();
    expect(screen.queryByText('Заявки клиента')).toBeNull();
    expect(saveButton()).toBeDisabled();
    expect(server.requests()).toEqual([GET]);
  });

  it('sends nothing for a route that names no client', async () => {
    const server = fakeServer({});
    render(ClientCardPage, { id: NaN });
    expect(await screen.findByText('Клиент не найден')).toHaveClass('error');
    expect(server.requests()).toEqual([]);
  });
});

describe('unsaved edits', () => {
  const QUESTION = 'Есть несохранённые изменения. Уйти без сохранения?';

  it('asks before leaving with edits; a refused save keeps the mark, a saved one clears it', async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    const server = fakeServer({ [GET]: () => CLIENT, [PUT]: failWith('Некорректный email') });
    render(ClientCardPage, { id: 9 });

    const back = screen.getByRole('button', { name: '← К списку' });
    await user.type(await screen.findByLabelText('Email'), 'x');
    await user.click(back);
    expect(confirm).toHaveBeenCalledWith(QUESTION);
    expect(window.location.hash).toBe('#/clients/9');
    // Typed back to what is stored: nothing to lose.
    await user.type(screen.getByLabelText('Email'), '{Backspace}');
    confirm.mockClear();
    await user.click(screen.getByText('#31'));
    expect(confirm).not.toHaveBeenCalled();
    expect(window.location.hash).toBe('#/leads/31');
    window.location.hash = '#/clients/9';

    await user.type(screen.getByLabelText('Email'), 'x');
    await user.click(saveButton());
    await screen.findByText('Некорректный email');
    await user.click(back);
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(window.location.hash).toBe('#/clients/9');

    server.route(PUT, () => null);
    await user.click(saveButton());
    await screen.findByText('Сохранено');
    await user.click(back);
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(window.location.hash).toBe('#/clients');
  });

  it('leaves with the edits dropped after a yes', async () => {
    const user = userEvent.setup();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    fakeServer({ [GET]: () => CLIENT });
    render(ClientCardPage, { id: 9 });
    await user.type(await screen.findByLabelText('Email'), 'x');
    await user.click(screen.getByRole('button', { name: '← К списку' }));
    expect(window.location.hash).toBe('#/clients');
  });
});
