import { render, screen, within } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import { deferred } from '../foundation/testing/fakeHost';
import { failWith, fakeServer } from '../foundation/testing/fakeServer';
import AnalyticsPage from './AnalyticsPage.svelte';

const FULL = {
  kpis: { activeObjects: 12345, leadsWeek: 0, views30d: null, totalLeads: 120, wonLeads: 24 },
  funnel: [
    { name: 'Все заявки', count: 50 },
    { name: 'Успех', count: 20 },
  ],
  bySource: [
    { source: 'CIAN', total: 30, won: 4 },
    { source: 'Billboard', total: 2, won: 0 },
  ],
  perManager: [{ name: 'Анна Петрова', leads: 10, won: 3 }],
};

const PATH = 'GET /api/v1/analytics';

function tiles(): string[][] {
  return [...document.querySelectorAll('.kpi')].map((tile) => [
    tile.querySelector('.v')?.textContent ?? '',
    tile.querySelector('.l')?.textContent ?? '',
  ]);
}

function bars(): string[] {
  return [...document.querySelectorAll<HTMLElement>('.track > .bar')].map((bar) => bar.style.width);
}

function tableRows(heading: string): string[][] {
  const card = screen.getByRole('heading', { name: heading }).closest('.card') as HTMLElement;
  return within(card)
    .getAllByRole('row')
    .map((row) => [...row.querySelectorAll('th, td')].map((cell) => cell.textContent ?? ''));
}

// Generous: the test machines are shared and jsdom renders slowly under load.
describe('analytics', { timeout: 20000 }, () => {
  it('shows the spinner, then the six tiles, the funnel, by source and by manager', async () => {
    const answer = deferred<unknown>();
    const server = fakeServer({ [PATH]: () => answer.promise });
    render(AnalyticsPage, { id: null });

    expect(document.querySelector('.spinner')).not.toBeNull();
    answer.resolve(FULL);
    expect(await screen.findByText('Воронка')).toBeInTheDocument();
    expect(server.requests()).toEqual([PATH]);
    expect(tiles()).toEqual([
      ['12\u00a0345', 'Активные объекты'],
      ['0', 'Заявок за неделю'],
      ['—', 'Просмотры (30 дн.)'],
      ['120', 'Всего заявок'],
      ['24', 'Успешных заявок'],
      ['—', 'Открытых задач'],
    ]);
    expect(bars()).toEqual(['100%', '40%']);
    expect(screen.getByText('Все заявки').parentElement?.textContent).toBe('Все заявки50');
    expect(tableRows('По источникам')).toEqual([
      ['Источник', 'Всего', 'Успех'],
      ['ЦИАН', '30', '4'],
      ['Billboard', '2', '0'],
    ]);
    expect(tableRows('По менеджерам')).toEqual([
      ['Менеджер', 'Заявок', 'Успешных'],
      ['Анна Петрова', '10', '3'],
    ]);
  });

  it.each([
    ['without funnel, bySource and perManager', { kpis: {} }, [], false],
    ['with an all-zero funnel and an empty perManager', { kpis: {}, funnel: [{ name: 'Все', count: 0 }], perManager: [] }, ['0%'], true],
  ])('an answer %s', async (_name, answer, widths, managers) => {
    fakeServer({ [PATH]: () => answer });
    render(AnalyticsPage, { id: null });

    expect(await screen.findByRole('heading', { name: 'Воронка' })).toBeInTheDocument();
    expect(bars()).toEqual(widths);
    expect(tableRows('По источникам')).toEqual([['Источник', 'Всего', 'Успех']]);
    expect(screen.queryByRole('heading', { name: 'По менеджерам' }) !== null).toBe(managers);
    if (managers) expect(tableRows('По менеджерам')).toEqual([['Менеджер', 'Заявок', 'Успешных']]);
    expect(tiles().map(([value]) => value)).toEqual(['—', '—', '—', '—', '—', '—']);
  });

  it('shows only the error line when the load fails', async () => {
    fakeServer({ [PATH]: failWith('нет прав на аналитику') });
    render(AnalyticsPage, { id: null });

    expect(await screen.findByText('нет прав на аналитику')).toHaveClass('error');
    expect(document.querySelector('.kpi, .card, .spinner')).toBeNull();
  });
});
