import { describe, expect, it } from 'vitest';
import { KPI_TILES, myMemberId, recentLeadsOf, tileRoute, tilesOf } from './dashboard';

describe('dashboard tiles', () => {
  it('gives the eight figures in order, as plain digits, 0 for null or absent', () => {
    const tiles = tilesOf({ myActiveObjects: 12345, myNewLeads: null, myOverdueTasks: 0, myObjectViews30: 7 });
    expect(tiles.map(({ value, label }) => ({ value, label }))).toEqual([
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

  it.each([
    ['myActiveObjects', 4, 'objects?status=Active&manager=4'],
    ['myNewLeads', 4, 'leads?status=New&manager=4'],
    ['myInProgressLeads', '4', 'leads?status=InProgress&manager=4'],
    ['myOpenTasks', 4, 'tasks?assignee=4'],
    ['myOverdueTasks', 4, 'tasks?assignee=4'],
    ['myDraftObjects', 4, 'objects?status=Draft&manager=4'],
    ['myLeadsWeek', 4, 'leads?manager=4'],
    ['myNewLeads', null, 'leads?status=New'],
    ['myOpenTasks', null, 'tasks'],
    ['myObjectViews30', 4, null],
  ] as const)('the tile %s of member %j opens %j', (key, me, route) => {
    expect(tileRoute(key, me)).toBe(route);
  });

  it('gives each tile its figure key', () => {
    expect(tilesOf({}).map((tile) => tile.key)).toEqual(KPI_TILES.map(([key]) => key));
  });
});

describe('the user among the members', () => {
  const TEAM = [
    { id: 1, email: 'boss@agency.ru' },
    { id: 4, email: 'Anna@Agency.ru' },
    { id: 5, email: null },
  ];
  it.each([
    [{ email: 'anna@agency.ru ' }, TEAM, 4],
    [{ email: 'boss@agency.ru' }, TEAM, 1],
    [{ email: 'gone@agency.ru' }, TEAM, null],
    [{ email: '' }, TEAM, null],
    [null, TEAM, null],
    [{ email: 'anna@agency.ru' }, null, null],
  ])('%j among the team is %j', (profile, team, id) => {
    expect(myMemberId(profile, team)).toBe(id);
  });
});
