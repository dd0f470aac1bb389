// Coming back to a list from a card, per list screen: the back link (or
// Alt+Left) puts the list back as it was left and reloads it quietly; the
// sidebar or a link opens it afresh.

import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import type { Component } from 'svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { navigate, returnTo } from '../foundation';
import { fakeServer, type RouteHandler } from '../foundation/testing/fakeServer';
import ObjectsPage from '../listings/ObjectsPage.svelte';
import CallsPage from '../pipeline/CallsPage.svelte';
import ClientsPage from '../pipeline/ClientsPage.svelte';
import DealsPage from '../pipeline/DealsPage.svelte';

const TEAM = [
  { id: 5, name: 'Борис' },
  { id: 2, name: 'Анна' },
];

interface ListCase {
  name: string;
  page: Component<{ id: number | null }>;
  section: string;
  /** The route the list's row opens. */
  card: string;
  /** The answers of an opening afresh and of the page the user goes to. */
  routes: Record<string, RouteHandler>;
  /** What an opening afresh asks, in order. */
  fresh: string[];
  /** The user's moves before opening the card: a filter, another page. */
  leave: (user: UserEvent) => Promise<void>;
  /** The request of what was shown when the card was opened. */
  kept: string;
  /** Answers `kept` with one row named so. */
  row: (name: string) => unknown;
  /** Inputs that must show what was chosen, by label. */
  controls: [string, string][];
  /** Texts of the kept state that need no request (the pager, member names). */
  texts: string[];
}

const forward = (user: UserEvent) => user.click(screen.getByRole('button', { name: 'Вперёд →' }));

const objectRow = (title: string) => ({ id: 60, title, propertyType: 'Flat', dealType: 'Sale', price: 1, status: 'Active', assignedManagerId: 2, address: null });
const clientRow = (name: string) => ({ id: 60, name, phone: null, email: null, leadCount: 1, createdAt: '' });
const callRow = (status: string) => ({ id: 60, callDate: '', direction: 'In', callerNumber: '+79990000000', status, leadId: 3 });
const dealRow = (objectTitle: string) => ({ id: 60, objectId: 41, objectTitle, dealType: 'Sale', amount: 5, managerName: 'Анна', status: 'Open', closedAt: null });

const CASES: ListCase[] = [
  {
    name: 'objects',
    page: ObjectsPage,
    section: 'objects',
    card: 'objects/60',
    routes: {
      'GET /api/v1/team': () => TEAM,
      'GET /api/v1/objects?page=1&pageSize=20': () => ({ items: [objectRow('Первая страница')], total: 41 }),
      'GET /api/v1/objects?status=Reserved&page=1&pageSize=20': () => ({ items: [objectRow('Забронированные')], total: 41 }),
    },
    fresh: ['GET /api/v1/team', 'GET /api/v1/objects?page=1&pageSize=20'],
    leave: async (user) => {
      await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Reserved');
      await screen.findByText('Забронированные');
      await forward(user);
    },
    kept: 'GET /api/v1/objects?status=Reserved&page=2&pageSize=20',
    row: (name) => ({ items: [objectRow(name)], total: 41 }),
    controls: [['Статус', 'Reserved']],
    texts: ['Стр. 2 из 3 · всего 41', 'Анна'],
  },
  {
    name: 'clients',
    page: ClientsPage,
    section: 'clients',
    card: 'clients/60',
    routes: {
      'GET /api/v1/clients?page=1&pageSize=20': () => ({ items: [clientRow('Первая страница')], total: 41 }),
      'GET /api/v1/clients?q=%D0%98%D0%B2&page=1&pageSize=20': () => ({ items: [clientRow('Найденные')], total: 41 }),
    },
    fresh: ['GET /api/v1/clients?page=1&pageSize=20'],
    leave: async (user) => {
      await user.type(screen.getByRole('textbox', { name: 'Поиск' }), 'Ив{Enter}');
      await screen.findByText('Найденные');
      await forward(user);
    },
    kept: 'GET /api/v1/clients?q=%D0%98%D0%B2&page=2&pageSize=20',
    row: (name) => ({ items: [clientRow(name)], total: 41 }),
    controls: [['Поиск', 'Ив']],
    texts: ['Стр. 2 из 3 · всего 41'],
  },
  {
    name: 'calls',
    page: CallsPage,
    section: 'calls',
    card: 'leads/3',
    routes: { 'GET /api/v1/calls?page=1&pageSize=20': () => ({ items: [callRow('Первая страница')], total: 41 }) },
    fresh: ['GET /api/v1/calls?page=1&pageSize=20'],
    leave: forward,
    kept: 'GET /api/v1/calls?page=2&pageSize=20',
    row: (name) => ({ items: [callRow(name)], total: 41 }),
    controls: [],
    texts: ['Стр. 2 из 3 · всего 41'],
  },
  {
    name: 'deals',
    page: DealsPage,
    section: 'deals',
    card: 'objects/41',
    routes: {
      'GET /api/v1/team': () => TEAM,
      'GET /api/v1/deals?': () => ({ items: [dealRow('Первая страница')], totals: { count: 1, sum: 5 } }),
    },
    fresh: ['GET /api/v1/team', 'GET /api/v1/deals?'],
    leave: async (user) => {
      await user.selectOptions(screen.getByRole('combobox', { name: 'Статус' }), 'Open');
      await user.selectOptions(screen.getByRole('combobox', { name: 'Менеджер' }), 'Анна');
    },
    kept: 'GET /api/v1/deals?status=Open&manager=2',
    row: (name) => ({ items: [dealRow(name)], totals: { count: 7, sum: 5 } }),
    controls: [
      ['Статус', 'Open'],
      ['Менеджер', '2'],
    ],
    texts: ['7Сделок'],
  },
];

/**
 * Opens the list afresh, makes the user's moves, and opens a card from the
 * page reached (or, `midLoad`, while that page is still on its way).
 */
async function leaveForCard(list: ListCase, midLoad = false): Promise<ReturnType<typeof fakeServer>> {
  const user = userEvent.setup();
  const server = fakeServer({ ...list.routes, [list.kept]: () => list.row('Где остановились') });
  if (midLoad) server.hold(list.kept);
  window.location.hash = `#/${list.section}`;
  const shown = render(list.page, { id: null });
  await screen.findByText('Первая страница');
  await list.leave(user);
  if (midLoad) await waitFor(() => expect(server.requests()).toContain(list.kept));
  else await screen.findByText('Где остановились');
  navigate(list.card);
  shown.unmount();
  return server;
}

const kpiTexts = () => [...document.querySelectorAll('.kpi')].map((tile) => tile.textContent ?? '');
const hasText = (text: string) => screen.queryAllByText(text).length > 0 || kpiTexts().includes(text);

beforeEach(() => {
  window.location.hash = '#/';
});

describe.each(CASES)('coming back to the $name list', { timeout: 20000 }, (list) => {
  it('by the back link shows what it was left with at once, then reloads it without the spinner', async () => {
    const server = await leaveForCard(list);
    const held = server.hold(list.kept);
    server.route(list.kept, () => list.row('Обновлено'));
    const before = server.requests().length;

    returnTo(list.section);
    render(list.page, { id: null });
    // Before any answer: the rows, the inputs and the pager as they were, and no spinner.
    expect(screen.getByText('Где остановились')).toBeInTheDocument();
    expect(document.querySelector('.spinner')).toBeNull();
    for (const [label, value] of list.controls) expect(screen.getByLabelText(label)).toHaveValue(value);
    for (const text of list.texts) expect(hasText(text), text).toBe(true);

    await waitFor(() => expect(server.requests().slice(before)).toEqual([list.kept]));
    await held.release(0);
    expect(await screen.findByText('Обновлено')).toBeInTheDocument();
    expect(document.querySelector('.spinner')).toBeNull();
  });

  it('left while its page was loading, starts afresh on the way back too', async () => {
    const server = await leaveForCard(list, true);
    const before = server.requests().length;

    returnTo(list.section);
    render(list.page, { id: null });
    expect(await screen.findByText('Первая страница')).toBeInTheDocument();
    expect(server.requests().slice(before)).toEqual(list.fresh);
  });

  it('by the sidebar or a link starts afresh', async () => {
    const server = await leaveForCard(list);
    const before = server.requests().length;

    navigate(list.section);
    render(list.page, { id: null });
    expect(await screen.findByText('Первая страница')).toBeInTheDocument();
    expect(screen.queryByText('Где остановились')).toBeNull();
    for (const [label] of list.controls) expect(screen.getByLabelText(label)).toHaveValue('');
    expect(server.requests().slice(before)).toEqual(list.fresh);
  });
});
