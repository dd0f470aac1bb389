import { describe, expect, it } from 'vitest';
import { recentLeadsOf, tilesOf } from './dashboard';

describe('dashboard tiles', () => {
  it('gives the eight figures in order, as plain digits, 0 for null or absent', () => {
    const tiles = tilesOf({ myActiveObjects: 12345, myNewLeads: null, myOverdueTasks: 0, myObjectViews30: 7 });
    expect(tiles).toEqual([
      { value: '12345', label: 'Активные объекты' },
      { value: '0', label: 'Новые заявки' },
      { value: '0', label: 'Заявки в работе' },
      { value: '0', label: 'Открытые задачи' },
      { value: '0', label: 'Просроченные задачи' },
      { value: '0', label: 'Черновики объектов' },
      { value: '0', label: 'Заявок за неделю' },
      { value: '7', label: 'Просмотры (30 дн.)' },
    ]);
  });

  it.each([undefined, null])('gives no tiles without kpis (%s)', (kpis) => {
    expect(tilesOf(kpis)).toEqual([]);
  });

  it.each([null, {}, { recentLeads: null }])('reads a missing recent list as empty: %j', (answer) => {
    expect(recentLeadsOf(answer)).toEqual([]);
  });
});
