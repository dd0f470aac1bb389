import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import LeadCardPage from './LeadCardPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];

const LEAD = {
  contactName: 'Пётр Иванов',
  phone: null,
  email: 'petr@mail.ru',
  source: 'CIAN',
  createdAt: '2024-03-05T09:07:00Z',
  objectId: 14,
  message: 'Когда можно посмотреть?',
  status: 'InProgress',
  assignedManagerId: 2,
  activities: [
    { at: '2024-03-06T10:00:00Z', type: 'Comment', text: 'Перезвонить вечером' },
    { at: '2024-03-05T09:07:00Z', type: 'Created' },
  ],
};

const TEAM_GET = 'GET /api/v1/team';
const LEAD_GET = 'GET /api/v1/leads/7';
const STATUS = 'PATCH /api/v1/leads/7/status';
const ASSIGN = 'PATCH /api/v1/leads/7/assign';
const COMMENT = 'POST /api/v1/leads/7/activities';

const statusSelect = () => screen.getByLabelText('Статус') as HTMLSelectElement;
const managerSelect = () => screen.getByLabelText('Менеджер') as HTMLSelectElement;
const badge = () => document.querySelector('.badge') as HTMLElement;
const historyLines = () => [...document.querySelectorAll('.activity')].map((e) => e.textContent?.replace(/\s+/g, ' ').trim());

/** Each caption of the details with the value under it. */
function captioned(details: HTMLElement): string[][] {
  return [...details.querySelectorAll('.caption')].map((caption) => {
    const text = caption.textContent ?? '';
    return [text, (caption.parentElement?.textContent ?? '').slice(text.length).trim()];
  });
}

function openCard(lead: unknown = LEAD) {
  const server = fakeServer({ [TEAM_GET]: () => TEAM, [LEAD_GET]: () => lead });
  render(LeadCardPage, { id: 7 });
  return server;
}

beforeEach(() => {
  window.location.hash = '#/leads/7';
});

describe('lead card: what it shows', () => {
  it('asks for the members, then the lead, and shows details, history, selects and badge', async () => {
    const team = deferred<unknown>();
    const server = fakeServer({ [TEAM_GET]: () => team.promise, [LEAD_GET]: () => LEAD });
    render(LeadCardPage, { id: 7 });

    expect(screen.getByRole('heading', { name: 'Заявка #7' })).toBeInTheDocument();
    await waitFor(() => expect(server.requests()).toEqual([TEAM_GET]));
    expect(document.querySelector('.spinner')).not.toBeNull();
    team.resolve(TEAM);
    expect(await screen.findByRole('heading', { name: 'Пётр Иванов' })).toBeInTheDocument();
    expect(server.requests()).toEqual([TEAM_GET, LEAD_GET]);

    const details = screen.getByRole('heading', { name: 'Пётр Иванов' }).closest('.card') as HTMLElement;
    expect(captioned(details)).toEqual([
      ['Телефон', '—'],
      ['Email', 'petr@mail.ru'],
      ['Источник', 'ЦИАН'],
      ['Создана', '05.03.2024, 12:07'],
      ['Объект', 'Объект #14'],
      ['Сообщение', 'Когда можно посмотреть?'],
    ]);
    expect(within(details).getByRole('link', { name: 'Объект #14' })).toHaveAttribute('href', '#/objects/14');
    expect(historyLines()).toEqual([
      '06.03.2024, 13:00 · Comment Перезвонить вечером',
      '05.03.2024, 12:07 · Created',
    ]);
    expect(statusSelect().value).toBe('InProgress');
    expect([...statusSelect().options].map((o) => o.text)).toEqual([
      'Новая',
      'В работе',
      'Показ назначен',
      'Успех',
      'Отказ',
      'Спам',
    ]);
    expect([...managerSelect().options].map((o) => o.text)).toEqual(['— не назначен —', 'Борис', 'Анна']);
    expect(managerSelect().value).toBe('2');
    expect(badge()).toHaveTextContent('В работе');
    expect(badge()).toHaveClass('badge', 'warn');

    within(details).getByRole('link', { name: 'Объект #14' }).click();
    expect(window.location.hash).toBe('#/objects/14');
  });

  it('links to its client and to its object by the title', async () => {
    openCard({ ...LEAD, clientId: 3, objectTitle: '2-к квартира, 54 м²' });
    const details = (await screen.findByRole('heading', { name: 'Пётр Иванов' })).closest('.card') as HTMLElement;

    const client = within(details).getByRole('link', { name: 'Карточка клиента' });
    const object = within(details).getByRole('link', { name: '2-к квартира, 54 м²' });
    expect([client, object].map((link) => link.getAttribute('href'))).toEqual(['#/clients/3', '#/objects/14']);
    client.click();
    expect(window.location.hash).toBe('#/clients/3');
  });

  it.each([
    ['without activities, object or message', { activities: undefined, objectId: null, message: null }],
    ['with an empty history', { activities: [], objectId: undefined, message: '' }],
  ])('a lead %s shows the empty note and no such blocks', async (_name, changes) => {
    openCard({ ...LEAD, ...changes });
    expect(await screen.findByText('Событий пока нет')).toBeInTheDocument();
    expect(screen.queryByText('Объект')).toBeNull();
    expect(screen.queryByText('Сообщение')).toBeNull();
  });

  it('without the member list offers only nobody, and a manager outside it is no selection', async () => {
    fakeServer({ [TEAM_GET]: failWith('нет доступа'), [LEAD_GET]: () => LEAD });
    render(LeadCardPage, { id: 7 });
    await screen.findByRole('heading', { name: 'Пётр Иванов' });
    expect([...managerSelect().options].map((o) => o.text)).toEqual(['— не назначен —']);
    expect(managerSelect().selectedIndex).toBe(-1);
    expect(document.querySelector('.error')).toBeNull();
  });

  it('shows the failure alone when the lead does not load, with the way back', async () => {
    fakeServer({ [TEAM_GET]: () => TEAM, [LEAD_GET]: failWith('Заявка не найдена') });
    render(LeadCardPage, { id: 7 });
    expect(await screen.findByText('Заявка не найдена')).toHaveClass('error');
    expect(document.querySelector('.card')).toBeNull();
    await userEvent.setup().click(screen.getByRole('button', { name: '← К списку' }));
    expect(window.location.hash).toBe('#/leads');
  });
});

describe('lead card: changes', () => {
  it('changes the status, reloads without the spinner, and falls back after a refusal', async () => {
    const user = userEvent.setup();
    const server = openCard();
    await screen.findByRole('heading', { name: 'Пётр Иванов' });

    const reload = deferred<unknown>();
    server.route(STATUS, () => null);
    server.route(LEAD_GET, () => reload.promise);
    await user.selectOptions(statusSelect(), 'Won');
    expect(await screen.findByText('Статус обновлён')).toHaveClass('success');
    expect(document.querySelector('.spinner')).toBeNull();
    expect(server.bodyOf(STATUS)).toEqual({ status: 'Won' });
    reload.resolve({ ...LEAD, status: 'Won' });
    await waitFor(() => expect(badge()).toHaveTextContent('Успех'));
    // The select is busy until the change and its reload are done.
    await waitFor(() => expect(statusSelect()).toBeEnabled());
    expect(statusSelect().value).toBe('Won');

    server.route(STATUS, failWith('Недостаточно прав (leads.change_status)'));
    await user.selectOptions(statusSelect(), 'Spam');
    expect(await screen.findByText('Недостаточно прав (leads.change_status)')).toHaveClass('error');
    expect(statusSelect().value).toBe('Won');
    expect(badge()).toHaveTextContent('Успех');
    // The earlier success stays; a change neither clears it nor the error.
    expect(screen.getByText('Статус обновлён')).toBeInTheDocument();
    expect(server.requests().filter((r) => r === LEAD_GET)).toHaveLength(2);
  });

  it('assigns and unassigns with the id as text, and falls back after a refusal', async () => {
    const user = userEvent.setup();
    const server = openCard();
    await screen.findByRole('heading', { name: 'Пётр Иванов' });

    server.route(ASSIGN, () => null);
    server.route(LEAD_GET, () => ({ ...LEAD, assignedManagerId: 5 }));
    await user.selectOptions(managerSelect(), 'Борис');
    expect(await screen.findByText('Менеджер назначен')).toHaveClass('success');
    expect(server.bodyOf(ASSIGN)).toEqual({ managerId: '5' });

    server.route(LEAD_GET, () => ({ ...LEAD, assignedManagerId: null }));
    await user.selectOptions(managerSelect(), '— не назначен —');
    await waitFor(() => expect(server.bodyOf(ASSIGN)).toEqual({ managerId: '' }));
    await waitFor(() => expect(managerSelect().value).toBe(''));
    await waitFor(() => expect(managerSelect()).toBeEnabled());

    server.route(ASSIGN, failWith('Поле «managerId»: сотрудник #2 не найден'));
    await user.selectOptions(managerSelect(), 'Анна');
    expect(await screen.findByText('Поле «managerId»: сотрудник #2 не найден')).toHaveClass('error');
    expect(managerSelect().value).toBe('');
    expect(managerSelect()).toBeEnabled();
  });
});

describe('lead card: comments', () => {
  it('sends the trimmed comment on Enter and keeps what was typed meanwhile', async () => {
    const user = userEvent.setup();
    const server = openCard();
    await screen.findByRole('heading', { name: 'Пётр Иванов' });
    const input = screen.getByPlaceholderText('Добавить комментарий…');
    const add = screen.getByRole('button', { name: 'Добавить' });

    await user.type(input, '   ');
    expect(add).toBeDisabled();
    await user.type(input, '{Enter}');
    expect(server.requests()).not.toContain(COMMENT);

    const answer = deferred<unknown>();
    server.route(COMMENT, () => answer.promise);
    await user.clear(input);
    await user.type(input, '  Показ в субботу {Enter}');
    await waitFor(() => expect(server.bodyOf(COMMENT)).toEqual({ text: 'Показ в субботу' }));
    expect(add).toBeDisabled();
    // Enter again while it is being sent sends nothing twice.
    await user.type(input, '{Enter}');
    expect(server.requests().filter((r) => r === COMMENT)).toHaveLength(1);
    await user.type(input, 'и ещё');
    server.route(LEAD_GET, () => ({ ...LEAD, activities: [{ at: '2024-03-07T08:00:00Z', type: 'Comment', text: 'Показ в субботу' }] }));
    answer.resolve(null);
    await waitFor(() => expect(historyLines()).toEqual(['07.03.2024, 11:00 · Comment Показ в субботу']));
    expect(input).toHaveValue('  Показ в субботу и ещё');
  });

  it('empties the input after a send, keeps it after a refusal, and clears the error on the next send', async () => {
    const user = userEvent.setup();
    const server = openCard();
    await screen.findByRole('heading', { name: 'Пётр Иванов' });
    const input = screen.getByPlaceholderText('Добавить комментарий…');

    server.route(COMMENT, failWith('Поле «text»: комментарий пустой'));
    await user.type(input, 'Перезвонил');
    await user.click(screen.getByRole('button', { name: 'Добавить' }));
    expect(await screen.findByText('Поле «text»: комментарий пустой')).toHaveClass('error');
    expect(input).toHaveValue('Перезвонил');

    server.route(COMMENT, () => null);
    await fireEvent.click(screen.getByRole('button', { name: 'Добавить' }));
    await waitFor(() => expect(input).toHaveValue(''));
    expect(document.querySelector('.error')).toBeNull();
  });
});
