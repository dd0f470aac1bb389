import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import { navigate, returnTo } from '../foundation';
import { newObjectServer } from './cardFixtures';
import ObjectCardPage from './ObjectCardPage.svelte';
import ObjectsPage from './ObjectsPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];

const ROWS = [
  {
    id: 11,
    title: 'Двушка у парка',
    propertyType: 'Apartment',
    dealType: 'Sale',
    price: 0,
    status: 'Active',
    assignedManagerId: 2,
    address: 'Тверь, Советская, 1',
  },
  { id: 12, title: 'Склад', propertyType: 'Commercial', dealType: 'Rent', status: 'Sold', assignedManagerId: 9 },
];

const FIRST_PAGE = 'GET /api/v1/objects?page=1&pageSize=20';

function cellsOf(title: string): string[] {
  const row = screen.getByText(title).closest('tr') as HTMLElement;
  return within(row)
    .getAllByRole('cell')
    .map((cell) => cell.textContent ?? '');
}

beforeEach(() => {
  window.location.hash = '#/objects';
});

describe('objects list', () => {
  it('asks for the members and the first page together, then shows the page with labels, badges and marks', async () => {
    const team = deferred<unknown>();
    const server = fakeServer({
      'GET /api/v1/team': () => team.promise,
      [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }),
    });
    render(ObjectsPage, { id: null });

    // Both go out at once; the rows wait for the members that name people in them.
    await waitFor(() => expect(server.requests()).toEqual(['GET /api/v1/team', FIRST_PAGE]));
    expect(screen.queryByText('Двушка у парка')).toBeNull();
    team.resolve(TEAM);
    expect(await screen.findByText('Двушка у парка')).toBeInTheDocument();
    expect(server.requests()).toEqual(['GET /api/v1/team', FIRST_PAGE]);

    expect(cellsOf('Двушка у парка')).toEqual([
      'Двушка у парка',
      'Квартира',
      'Продажа',
      '0 ₽',
      'Активен',
      'Анна',
      'Тверь, Советская, 1',
    ]);
    // A manager no longer in the team, a missing price and a missing address.
    expect(cellsOf('Склад')).toEqual(['Склад', 'Коммерция', 'Аренда', '—', 'Продан', '—', '—']);
    expect(screen.getByText('Активен', { selector: 'span' })).toHaveClass('badge', 'ok');
    expect(screen.getByText('Продан', { selector: 'span' })).toHaveClass('badge', 'muted');
    // Managers by ascending id.
    const managers = within(screen.getByRole('combobox', { name: 'Менеджер' })).getAllByRole('option');
    expect(managers.map((o) => o.textContent)).toEqual(['Менеджер: все', 'Анна', 'Борис']);
    expect(screen.queryByText(/Стр\./)).toBeNull();
  });

  it('ignores a failed member list', async () => {
    fakeServer({ 'GET /api/v1/team': failWith('нет доступа'), [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }) });
    render(ObjectsPage, { id: null });

    expect(await screen.findByText('Двушка у парка')).toBeInTheDocument();
    expect(cellsOf('Двушка у парка')[5]).toBe('—');
    expect(within(screen.getByRole('combobox', { name: 'Менеджер' })).getAllByRole('option')).toHaveLength(1);
    expect(document.querySelector('.error')).toBeNull();
  });

  it('shows the empty note for an answer without items or total', async () => {
    fakeServer({ 'GET /api/v1/team': () => TEAM, [FIRST_PAGE]: () => ({}) });
    render(ObjectsPage, { id: null });

    expect(await screen.findByText('Объекты не найдены')).toHaveClass('empty');
    expect(document.querySelector('.pager')).toBeNull();
  });

  it('pages, filters from page 1 and searches only on Enter or "Найти"', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ 'GET /api/v1/team': () => TEAM });
    for (const page of [1, 2, 3]) {
      server.route(`GET /api/v1/objects?page=${page}&pageSize=20`, () => ({
        items: [{ ...ROWS[0], id: page }],
        total: 41,
      }));
    }
    server.route('GET /api/v1/objects?status=Reserved&page=1&pageSize=20', () => ({ items: ROWS, total: 2 }));
    server.route('GET /api/v1/objects?status=Reserved&q=+%D1%81%D0%BA%D0%BB%D0%B0%D0%B4+&page=1&pageSize=20', () => ({
      items: [ROWS[1]],
      total: 1,
    }));
    render(ObjectsPage, { id: null });

    expect(await screen.findByText('Стр. 1 из 3 · всего 41')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '← Назад' })).toBeDisabled();
    await user.click(screen.getByRole('button', { name: 'Вперёд →' }));
    await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
    expect(await screen.findByText('Стр. 3 из 3 · всего 41')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Вперёд →' })).toBeDisabled();

    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Reserved');
    expect(await screen.findByText('Склад')).toBeInTheDocument();

    const search = screen.getByPlaceholderText('Поиск…');
    const sent = server.requests().length;
    await user.type(search, ' склад ');
    expect(server.requests()).toHaveLength(sent);
    await user.type(search, '{Enter}');
    await waitFor(() => expect(server.requests()).toHaveLength(sent + 1));
    await user.click(screen.getByRole('button', { name: 'Найти' }));
    await waitFor(() => expect(server.requests()).toHaveLength(sent + 2));
    expect(server.requests().slice(1)).toEqual([
      'GET /api/v1/objects?page=1&pageSize=20',
      'GET /api/v1/objects?page=2&pageSize=20',
      'GET /api/v1/objects?page=3&pageSize=20',
      'GET /api/v1/objects?status=Reserved&page=1&pageSize=20',
      'GET /api/v1/objects?status=Reserved&q=+%D1%81%D0%BA%D0%BB%D0%B0%D0%B4+&page=1&pageSize=20',
      'GET /api/v1/objects?status=Reserved&q=+%D1%81%D0%BA%D0%BB%D0%B0%D0%B4+&page=1&pageSize=20',
    ]);
  });

  it('keeps the rows and the page when a load fails', async () => {
    const user = userEvent.setup();
    const server = fakeServer({
      'GET /api/v1/team': () => TEAM,
      [FIRST_PAGE]: () => ({ items: ROWS, total: 41 }),
      'GET /api/v1/objects?page=2&pageSize=20': failWith('Сервер недоступен'),
    });
    render(ObjectsPage, { id: null });

    await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(screen.getByText('Двушка у парка')).toBeInTheDocument();
    expect(screen.getByText('Стр. 2 из 3 · всего 41')).toBeInTheDocument();
    expect(server.requests()).toHaveLength(3);
  });

  it('opens a card from a row and the new-object form from the top bar', async () => {
    fakeServer({ 'GET /api/v1/team': () => TEAM, [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }) });
    render(ObjectsPage, { id: null });

    await fireEvent.click(await screen.findByText('Склад'));
    expect(window.location.hash).toBe('#/objects/12');
    await fireEvent.click(screen.getByRole('button', { name: '+ Создать объект' }));
    expect(window.location.hash).toBe('#/objects/new');
  });
});

describe('an object created on its card', () => {
  const CREATED = { ...ROWS[0], id: 55, title: 'Новый склад' };
  const marked = () => [...document.querySelectorAll('tr.fresh')].map((row) => row.querySelector('td')?.textContent);

  /** Creates an object on the real card (answer: id 55), then shows the list as `open` reaches it. */
  async function createThenList(rows: unknown[], open: () => void): Promise<ReturnType<typeof newObjectServer>> {
    const user = userEvent.setup();
    const server = newObjectServer({ 'POST /api/v1/objects': () => ({ id: 55 }), [FIRST_PAGE]: () => ({ items: rows, total: rows.length }) });
    window.location.hash = '#/objects/new';
    const card = render(ObjectCardPage, { id: null });
    await user.type(await screen.findByLabelText('Название'), 'Новый склад');
    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(window.location.hash).toBe('#/objects/55'));
    card.unmount();
    open();
    render(ObjectsPage, { id: null });
    return server;
  }

  it.each([
    ['the sidebar', () => navigate('objects')],
    ['the back link', () => returnTo('objects')],
  ])('lands among the rows (by %s): its row is marked, and only this once', async (_way, open) => {
    await createThenList([CREATED, ...ROWS], open);
    await waitFor(() => expect(marked()).toEqual(['Новый склад']));
    expect(screen.queryByRole('link', { name: /Открыть объект/ })).toBeNull();

    cleanup();
    render(ObjectsPage, { id: null });
    await screen.findByText('Новый склад');
    expect(marked()).toEqual([]);
  });

  it('left out by the filters or the order: a sentence links to its card', async () => {
    const user = userEvent.setup();
    await createThenList(ROWS, () => navigate('objects'));
    const link = await screen.findByRole('link', { name: 'Открыть объект #55' });
    expect(link.parentElement).toHaveTextContent('Новый объект не попал в список с этими фильтрами.');
    expect(marked()).toEqual([]);
    await user.click(link);
    expect(window.location.hash).toBe('#/objects/55');
  });

  it('on a return to a kept list, is placed by the quiet reload, not among the kept rows', async () => {
    fakeServer({ 'GET /api/v1/team': () => TEAM, [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }) });
    const before = render(ObjectsPage, { id: null });
    await screen.findByText('Склад');
    navigate('objects/new');
    before.unmount();

    const server = await createThenList([CREATED, ...ROWS], () => returnTo('objects'));
    const reload = server.hold(FIRST_PAGE);
    expect(screen.getByText('Склад')).toBeInTheDocument();
    expect(screen.queryByRole('link', { name: /Открыть объект/ })).toBeNull();
    await waitFor(() => expect(server.requests().at(-1)).toBe(FIRST_PAGE));
    await reload.release(0);
    await waitFor(() => expect(marked()).toEqual(['Новый склад']));
  });
});
