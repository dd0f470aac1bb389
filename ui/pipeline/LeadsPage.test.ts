import { render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import { navigate, returnTo } from '../foundation';
import LeadsPage from './LeadsPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];

const ROWS = [
  {
    id: 31,
    contactName: 'Пётр Иванов',
    phone: '+7 (999) 123-45-67',
    source: 'DomClick',
    status: 'InProgress',
    assignedManagerId: 2,
    createdAt: '2024-03-05T09:07:00Z',
  },
  { id: 32, contactName: 'Ирина Белова', phone: null, source: 'Api', status: 'Spam', assignedManagerId: 9, createdAt: '' },
];

const FIRST_PAGE = 'GET /api/v1/leads?page=1&pageSize=20';
const CREATE = 'POST /api/v1/leads';

function cellsOf(name: string): string[] {
  const row = screen.getByText(name).closest('tr') as HTMLElement;
  return within(row)
    .getAllByRole('cell')
    .map((cell) => cell.textContent ?? '');
}

/** Queries inside the open new-lead modal (the filters carry the same labels). */
const modal = () => within(screen.getByRole('dialog', { name: 'Новая заявка' }));

const optionTexts = (select: HTMLElement) => within(select).getAllByRole('option').map((o) => o.textContent);

beforeEach(() => {
  window.location.hash = '#/leads';
});

describe('leads list', () => {
  it('asks for the members and the first page together, then shows the page with labels, badges and marks', async () => {
    const team = deferred<unknown>();
    const server = fakeServer({
      'GET /api/v1/team': () => team.promise,
      [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }),
    });
    render(LeadsPage, { id: null });

    // Both go out at once; the rows wait for the members that name people in them.
    await waitFor(() => expect(server.requests()).toEqual(['GET /api/v1/team', FIRST_PAGE]));
    expect(screen.queryByText('Пётр Иванов')).toBeNull();
    team.resolve(TEAM);
    expect(await screen.findByText('Пётр Иванов')).toBeInTheDocument();
    expect(server.requests()).toEqual(['GET /api/v1/team', FIRST_PAGE]);

    expect(cellsOf('Пётр Иванов')).toEqual([
      'Пётр Иванов',
      '+7 (999) 123-45-67',
      'ДомКлик',
      'В работе',
      'Анна',
      '05.03.2024, 12:07',
    ]);
    // No phone, a manager no longer in the team, no date.
    expect(cellsOf('Ирина Белова')).toEqual(['Ирина Белова', '—', 'API', 'Спам', '—', '—']);
    expect(screen.getByText('В работе', { selector: 'span' })).toHaveClass('badge', 'warn');
    expect(screen.getByText('Спам', { selector: 'span' })).toHaveClass('badge', 'bad');
    expect(optionTexts(screen.getByRole('combobox', { name: 'Статус' }))).toEqual([
      'Статус: все',
      'Новая',
      'В работе',
      'Показ назначен',
      'Успех',
      'Отказ',
      'Спам',
    ]);
    // Managers in the order the list gave them.
    expect(optionTexts(screen.getByRole('combobox', { name: 'Менеджер' }))).toEqual(['Менеджер: все', 'Борис', 'Анна']);
    expect(document.querySelector('.pager')).toBeNull();

    screen.getByText('Ирина Белова').click();
    expect(window.location.hash).toBe('#/leads/32');
  });

  it('works on without the member list and shows the empty note', async () => {
    fakeServer({ 'GET /api/v1/team': failWith('нет доступа'), [FIRST_PAGE]: () => ({}) });
    render(LeadsPage, { id: null });

    expect(await screen.findByText('Заявок нет')).toHaveClass('empty');
    expect(optionTexts(screen.getByRole('combobox', { name: 'Менеджер' }))).toEqual(['Менеджер: все']);
    expect(document.querySelector('.error')).toBeNull();
  });

  it('pages, and a filter starts again from page 1 with status before manager', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ 'GET /api/v1/team': () => TEAM });
    for (const page of [1, 2, 3]) {
      server.route(`GET /api/v1/leads?page=${page}&pageSize=20`, () => ({ items: [{ ...ROWS[0], id: page }], total: 41 }));
    }
    server.route('GET /api/v1/leads?status=Won&page=1&pageSize=20', () => ({ items: ROWS, total: 21 }));
    server.route('GET /api/v1/leads?status=Won&manager=2&page=1&pageSize=20', () => ({ items: [ROWS[0]], total: 1 }));
    render(LeadsPage, { id: null });

    expect(await screen.findByText('Стр. 1 из 3 · всего 41')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '← Назад' })).toBeDisabled();
    await user.click(screen.getByRole('button', { name: 'Вперёд →' }));
    await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
    expect(await screen.findByText('Стр. 3 из 3 · всего 41')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Вперёд →' })).toBeDisabled();

    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Won');
    expect(await screen.findByText('Стр. 1 из 2 · всего 21')).toBeInTheDocument();
    await user.selectOptions(screen.getByRole('combobox', { name: 'Менеджер' }), 'Анна');
    await waitFor(() => expect(document.querySelector('.pager')).toBeNull());
    expect(server.requests().slice(1)).toEqual([
      FIRST_PAGE,
      'GET /api/v1/leads?page=2&pageSize=20',
      'GET /api/v1/leads?page=3&pageSize=20',
      'GET /api/v1/leads?status=Won&page=1&pageSize=20',
      'GET /api/v1/leads?status=Won&manager=2&page=1&pageSize=20',
    ]);
  });

  it('opens with the filters a link put in the route, and unknown keys ignored', async () => {
    window.location.hash = '#/leads?status=New&manager=2&page=9&sort=x';
    const server = fakeServer({
      'GET /api/v1/team': () => TEAM,
      'GET /api/v1/leads?status=New&manager=2&page=1&pageSize=20': () => ({ items: [ROWS[0]], total: 1 }),
    });
    render(LeadsPage, { id: null });

    expect(await screen.findByText('Пётр Иванов')).toBeInTheDocument();
    expect(server.requests()).toEqual(['GET /api/v1/team', 'GET /api/v1/leads?status=New&manager=2&page=1&pageSize=20']);
    expect(screen.getByRole('combobox', { name: 'Статус' })).toHaveValue('New');
    expect(screen.getByRole('combobox', { name: 'Менеджер' })).toHaveValue('2');
  });

  it('keeps the rows and the page when a load fails', async () => {
    const user = userEvent.setup();
    fakeServer({
      'GET /api/v1/team': () => TEAM,
      [FIRST_PAGE]: () => ({ items: ROWS, total: 41 }),
      'GET /api/v1/leads?page=2&pageSize=20': failWith('Сервер недоступен'),
    });
    render(LeadsPage, { id: null });

    await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(screen.getByText('Пётр Иванов')).toBeInTheDocument();
    expect(screen.getByText('Стр. 2 из 3 · всего 41')).toBeInTheDocument();
  });
});

describe('new lead', () => {
  it('starts with the defaults, needs a name, and keeps what was typed when closed', async () => {
    const user = userEvent.setup();
    fakeServer({ 'GET /api/v1/team': () => TEAM, [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }) });
    render(LeadsPage, { id: null });
    await screen.findByText('Пётр Иванов');

    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    const dialog = screen.getByRole('dialog', { name: 'Новая заявка' });
    const create = within(dialog).getByRole('button', { name: 'Создать' });
    expect(within(dialog).getByLabelText('Источник')).toHaveValue('Manual');
    expect(within(dialog).getByLabelText('Менеджер')).toHaveValue('');
    expect(optionTexts(within(dialog).getByLabelText('Менеджер'))).toEqual(['— не назначен —', 'Борис', 'Анна']);
    expect(within(dialog).getByRole('checkbox', { name: 'Согласие на обработку ПДн' })).toBeChecked();
    expect(within(dialog).getByLabelText('Телефон')).toHaveAttribute('placeholder', '+7 (999) 123-45-67');
    expect(create).toBeDisabled();

    // A name of spaces counts: the server judges it.
    await user.type(within(dialog).getByLabelText('Имя клиента *'), ' ');
    expect(create).toBeEnabled();
    await user.type(within(dialog).getByLabelText('Телефон'), '89991234567');
    expect(within(dialog).getByLabelText('Телефон')).toHaveValue('+7 (999) 123-45-67');

    await user.click(within(dialog).getByRole('button', { name: 'Отмена' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    expect(screen.getByLabelText('Имя клиента *')).toHaveValue(' ');
    expect(screen.getByLabelText('Телефон')).toHaveValue('+7 (999) 123-45-67');
  });

  it('is busy while creating, keeps everything after a refusal, and starts afresh after a success', async () => {
    const user = userEvent.setup();
    const server = fakeServer({ 'GET /api/v1/team': () => TEAM, [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }) });
    render(LeadsPage, { id: null });
    await screen.findByText('Пётр Иванов');
    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));

    await user.type(modal().getByLabelText('Имя клиента *'), 'Ольга Петрова');
    await user.type(modal().getByLabelText('Email'), 'olga@mail.ru');
    await user.selectOptions(modal().getByLabelText('Источник'), 'Telegram');
    await user.selectOptions(modal().getByLabelText('Менеджер'), 'Анна');
    await user.type(modal().getByLabelText('Сообщение'), 'Ищет двушку');
    await user.click(modal().getByRole('checkbox', { name: 'Согласие на обработку ПДн' }));

    const refusal = deferred<unknown>();
    server.route(CREATE, () => refusal.promise);
    await user.click(screen.getByRole('button', { name: 'Создать' }));
    const busy = await screen.findByRole('button', { name: 'Создание…' });
    expect(busy).toBeDisabled();
    refusal.reject(new Error('Поле «email»: неверный адрес'));
    expect(await screen.findByText('Поле «email»: неверный адрес')).toHaveClass('error');
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(modal().getByLabelText('Имя клиента *')).toHaveValue('Ольга Петрова');
    expect(modal().getByLabelText('Источник')).toHaveValue('Telegram');
    expect(modal().getByLabelText('Менеджер')).toHaveValue('2');
    expect(modal().getByRole('checkbox', { name: 'Согласие на обработку ПДн' })).not.toBeChecked();
    expect(screen.getByRole('button', { name: 'Создать' })).toBeEnabled();
    expect(server.requests().filter((r) => r === FIRST_PAGE)).toHaveLength(1);

    server.route(CREATE, () => ({ id: 99 }));
    await user.click(screen.getByRole('button', { name: 'Создать' }));
    expect(await screen.findByText('Заявка создана')).toHaveClass('success');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.querySelector('.error')).toBeNull();
    expect(JSON.stringify(server.bodyOf(CREATE))).toBe(
      '{"contactName":"Ольга Петрова","phone":null,"email":"olga@mail.ru","message":"Ищет двушку","source":"Telegram","objectId":null,"consentGiven":false,"assignedManagerId":2}',
    );
    await waitFor(() => expect(server.requests().filter((r) => r === FIRST_PAGE)).toHaveLength(2));

    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    expect(modal().getByLabelText('Имя клиента *')).toHaveValue('');
    expect(modal().getByLabelText('Источник')).toHaveValue('Manual');
    expect(modal().getByRole('checkbox', { name: 'Согласие на обработку ПДн' })).toBeChecked();
  });

  it.each([
    ['among the rows reloaded: its row is marked', [{ ...ROWS[0], id: 99, contactName: 'Ольга' }, ...ROWS], true],
    ['left out by the filters: a sentence links to it', ROWS, false],
  ])('a lead created %s', async (_name, reloaded, shown) => {
    const user = userEvent.setup();
    const server = fakeServer({ 'GET /api/v1/team': () => TEAM, [FIRST_PAGE]: () => ({ items: ROWS, total: 2 }), [CREATE]: () => ({ id: 99 }) });
    render(LeadsPage, { id: null });
    await screen.findByText('Пётр Иванов');
    expect(document.querySelector('tr.fresh')).toBeNull();

    await user.click(screen.getByRole('button', { name: '+ Новая заявка' }));
    await user.type(modal().getByLabelText('Имя клиента *'), 'Ольга');
    server.route(FIRST_PAGE, () => ({ items: reloaded, total: reloaded.length }));
    await user.click(screen.getByRole('button', { name: 'Создать' }));
    await screen.findByText('Заявка создана');

    if (shown) {
      await waitFor(() => expect([...document.querySelectorAll('tr.fresh')].map((row) => row.textContent)).toEqual([expect.stringContaining('Ольга')]));
      expect(screen.queryByRole('link', { name: 'Открыть заявку #99' })).toBeNull();
    } else {
      const link = await screen.findByRole('link', { name: 'Открыть заявку #99' });
      expect(document.querySelector('tr.fresh')).toBeNull();
      await user.click(link);
      expect(window.location.hash).toBe('#/leads/99');
    }
  });
});

describe('coming back to the list', () => {
  const PAGE_2 = 'GET /api/v1/leads?status=New&page=2&pageSize=20';
  const page2 = (name: string) => () => ({ items: [{ ...ROWS[0], id: 60, contactName: name }], total: 41 });

  async function leaveOnPage2(): Promise<ReturnType<typeof fakeServer>> {
    const user = userEvent.setup();
    const server = fakeServer({
      'GET /api/v1/team': () => TEAM,
      [FIRST_PAGE]: () => ({ items: ROWS, total: 41 }),
      'GET /api/v1/leads?status=New&page=1&pageSize=20': () => ({ items: ROWS, total: 41 }),
      [PAGE_2]: page2('Вторая страница'),
    });
    const first = render(LeadsPage, { id: null });
    await screen.findByText('Пётр Иванов');
    await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'New');
    await user.click(await screen.findByRole('button', { name: 'Вперёд →' }));
    await screen.findByText('Вторая страница');
    navigate('leads/60');
    first.unmount();
    return server;
  }

  it('by the back link shows the filters, page and rows at once and reloads them quietly', async () => {
    const server = await leaveOnPage2();
    const held = server.hold(PAGE_2);
    server.route(PAGE_2, page2('Обновлённая'));
    const before = server.requests().length;

    returnTo('leads');
    render(LeadsPage, { id: null });
    // Before any answer: the kept rows, no spinner, the filter and the pager as they were.
    expect(screen.getByText('Вторая страница')).toBeInTheDocument();
    expect(document.querySelector('.spinner')).toBeNull();
    expect(screen.getByRole('combobox', { name: 'Статус' })).toHaveValue('New');
    expect(screen.getByText('Стр. 2 из 3 · всего 41')).toBeInTheDocument();
    expect(screen.getByRole('cell', { name: 'Анна' })).toBeInTheDocument();

    await waitFor(() => expect(server.requests().slice(before)).toEqual([PAGE_2]));
    held.release(0);
    expect(await screen.findByText('Обновлённая')).toBeInTheDocument();
    expect(document.querySelector('.spinner')).toBeNull();
  });

  it('by the sidebar or a link starts afresh', async () => {
    const server = await leaveOnPage2();
    const before = server.requests().length;

    navigate('leads');
    render(LeadsPage, { id: null });
    expect(await screen.findByText('Пётр Иванов')).toBeInTheDocument();
    expect(screen.getByRole('combobox', { name: 'Статус' })).toHaveValue('');
    expect(server.requests().slice(before)).toEqual(['GET /api/v1/team', FIRST_PAGE]);
  });
});
