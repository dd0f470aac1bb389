import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import CallsPage from './CallsPage.svelte';

const CALLS = [
  {
    id: 1,
    callDate: '2025-02-03T07:05:00Z',
    direction: 'In',
    callerNumber: '+7 (999) 123-45-67',
    status: 'Принят',
    duration: 75,
    leadId: 17,
    recordingUrl: 'http://127.0.0.1:8787/media/calls/1.wav',
  },
  { id: 2, callDate: '2025-02-04T12:00:00Z', direction: 'Outbound', callerNumber: '84951234567', status: 'Пропущен', duration: null, leadId: null, recordingUrl: null },
  // Neither a lead nor a recording nor a duration sent at all; a direction the table lacks.
  { id: 3, callDate: '2025-02-05T12:00:00Z', direction: 'Transfer', callerNumber: '101', status: 'Занято' },
  { id: 4, callDate: 'never', direction: 'Out', callerNumber: '102', status: 'Принят', duration: 3600, recordingUrl: 'file:///etc/passwd' },
];

const page = (n: number) => `GET /api/v1/calls?page=${n}&pageSize=20`;

function cellsOf(number: string): string[] {
  const row = screen.getByText(number).closest('tr') as HTMLElement;
  return within(row)
    .getAllByRole('cell')
    .map((cell) => cell.textContent?.trim() ?? '');
}

beforeEach(() => {
  window.location.hash = '#/calls';
});

// Generous: the test machines are shared and jsdom renders slowly under load.
describe('calls', { timeout: 20000 }, () => {
  it('shows the columns formatted: date, direction, number, status, length, lead link, recording', async () => {
    const server = fakeServer({ [page(1)]: () => ({ items: CALLS, total: 4 }) });
    render(CallsPage, { id: null });

    expect(await screen.findByText('+7 (999) 123-45-67')).toBeInTheDocument();
    expect(server.requests()).toEqual([page(1)]);
    expect(cellsOf('+7 (999) 123-45-67')).toEqual(['03.02.2025, 10:05', 'Входящий', '+7 (999) 123-45-67', 'Принят', '1:15', '#17', '▶ Запись']);
    expect(cellsOf('84951234567')).toEqual(['04.02.2025, 15:00', 'Исходящий', '84951234567', 'Пропущен', '—', '—', '—']);
    expect(cellsOf('101')).toEqual(['05.02.2025, 15:00', 'Transfer', '101', 'Занято', '—', '—', '—']);
    expect(cellsOf('102').slice(0, 5)).toEqual(['—', 'Исходящий', '102', 'Принят', '60:00']);
    expect(screen.getAllByRole('button', { name: '▶ Запись' })[0]).toHaveClass('btn', 'sm');
    expect(document.querySelector('tr.clickable')).toBeNull();
    expect(document.querySelector('.pager')).toBeNull();
  });

  it('opens the lead of a call', async () => {
    fakeServer({ [page(1)]: () => ({ items: CALLS, total: 4 }) });
    render(CallsPage, { id: null });

    await fireEvent.click(await screen.findByRole('link', { name: '#17' }));
    expect(window.location.hash).toBe('#/leads/17');
  });

  it('hands an http recording to the system opener and shows nothing when opening fails', async () => {
    const server = fakeServer({ [page(1)]: () => ({ items: CALLS, total: 4 }) }, {
      'plugin:opener|open_url': failWith('не удалось открыть адрес'),
    });
    render(CallsPage, { id: null });
    const [http, file] = (await screen.findAllByRole('button', { name: '▶ Запись' })) as [HTMLElement, HTMLElement];

    await fireEvent.click(http);
    await waitFor(() => expect(server.host.callsOf('plugin:opener|open_url')).toHaveLength(1));
    expect(server.host.callsOf('plugin:opener|open_url')[0]?.args).toEqual({ url: 'http://127.0.0.1:8787/media/calls/1.wav' });
    // Only http(s) leaves the page; the refusal is not shown either.
    await fireEvent.click(file);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(server.host.callsOf('plugin:opener|open_url')).toHaveLength(1);
    expect(document.querySelector('.error')).toBeNull();
  });

  it('pages by 20 and keeps the rows and total when a page fails', async () => {
    const user = userEvent.setup();
    const server = fakeServer({
      [page(1)]: () => ({ items: [CALLS[0]], total: 41 }),
      [page(2)]: () => ({ items: [CALLS[1]], total: 41 }),
      [page(3)]: failWith('Сервер недоступен'),
    });
    render(CallsPage, { id: null });

    expect(await screen.findByText('Стр. 1 из 3 · всего 41')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Вперёд →' }));
    expect(await screen.findByText('84951234567')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Вперёд →' }));
    expect(await screen.findByText('Сервер недоступен')).toHaveClass('error');
    expect(screen.getByText('84951234567')).toBeInTheDocument();
    expect(screen.getByText('Стр. 3 из 3 · всего 41')).toBeInTheDocument();
    expect(server.requests()).toEqual([page(1), page(2), page(3)]);
  });

  it.each([
    [40, 'Стр. 1 из 2 · всего 40'],
    [41, 'Стр. 1 из 3 · всего 41'],
  ])('a total of %s pages as "%s"', async (total, text) => {
    fakeServer({ [page(1)]: () => ({ items: [CALLS[0]], total }) });
    render(CallsPage, { id: null });
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('shows the empty note for an answer without items or total', async () => {
    fakeServer({ [page(1)]: () => null });
    render(CallsPage, { id: null });
    expect(await screen.findByText('Звонков нет')).toHaveClass('empty');
    expect(document.querySelector('.pager')).toBeNull();
  });
});
