import { describe, expect, it, vi } from 'vitest';
import { deferred, installFakeHost } from '../testing/fakeHost';
import { alongside } from '../toolkit/alongside';
import { api } from '../toolkit/api';
import { loadMembers, loadMembersThen, memberIdOf, memberName, memberNames, memberOptionValue, membersInIdOrder } from './members';

describe('loading the member list', () => {
  it.each([
    ['a list', () => [{ id: 1, name: 'Анна' }], [{ id: 1, name: 'Анна' }]],
    ['no answer', () => null, []],
    ['a failure', () => { throw new Error('нет доступа'); }, []],
  ])('%s', async (_name, answer, expected) => {
    const host = installFakeHost({ api_request: answer });
    expect(await loadMembers()).toEqual(expected);
    expect(host.callsOf('api_request')[0]?.args).toEqual({ method: 'GET', path: '/api/v1/team', body: null });
  });
});

describe('a list screen opening: the members and the first load together', () => {
  const team = [{ id: 1, name: 'Анна' }];

  it('sends the first load beside the members and applies its rows only once they are known', async () => {
    const teamAnswer = deferred<unknown>();
    const host = installFakeHost({
      api_request: (args) => (args.path === '/api/v1/team' ? teamAnswer.promise : { items: [{ id: 7 }], total: 1 }),
    });
    const events: string[] = [];
    const opening = loadMembersThen(
      (members) => alongside(() => api.get('/api/v1/tasks?page=1'), members)().then(() => events.push('rows applied')),
      () => true,
      (members) => events.push(`members known: ${members.length}`),
    ).then(() => events.push('opening ended'));
    await vi.waitFor(() => expect(host.callsOf('api_request')).toHaveLength(2));
    expect(host.callsOf('api_request').map((call) => call.args.path)).toEqual(['/api/v1/team', '/api/v1/tasks?page=1']);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(events).toEqual([]);
    teamAnswer.resolve(team);
    await opening;
    expect(events).toEqual(['members known: 1', 'rows applied', 'opening ended']);
  });

  it.each([
    ['a failed load still gives the members', true, () => Promise.resolve(false), [team], 1, false],
    ['a screen already gone skips the load and takes no members', false, () => Promise.resolve(true), [], 0, undefined],
  ])('%s', async (_name, active, load, expected, loads, given) => {
    installFakeHost({ api_request: () => team });
    let ran = 0;
    const known: unknown[] = [];
    const opened = await loadMembersThen(() => (ran++, load()), () => active, (members) => known.push(members));
    await vi.waitFor(() => expect(known).toEqual(expected));
    expect(ran).toBe(loads);
    // What the first load gave, for a screen that marks its rows after it.
    expect(opened).toBe(given);
  });
});

describe('manager filter order', () => {
  it.each([
    ['whole numbers', [10, 2, 9], [2, 9, 10]],
    ['whole numbers as text', ['10', '9', '2'], ['2', '9', '10']],
    ['other ids keep list order', ['b', 'a', '10'], ['b', 'a', '10']],
    ['fractions keep list order', [2.5, 1], [2.5, 1]],
  ])('%s', (_name, ids, ordered) => {
    const members = ids.map((id) => ({ id, name: `m${id}` }));
    expect(membersInIdOrder(members).map((m) => m.id)).toEqual(ordered);
  });
});

describe('member cell', () => {
  const names = memberNames([{ id: 3, name: 'Ольга' }]);
  it.each([
    [3, 'Ольга'],
    ['3', 'Ольга'],
    [4, '—'],
    [null, '—'],
    ['', '—'],
  ])('%j', (id, text) => {
    expect(memberName(names, id)).toBe(text);
  });
});

describe('select values and member ids', () => {
  const members = [
    { id: 7, name: 'Число' },
    { id: 'u-8', name: 'Текст' },
  ];
  it.each([
    ['7', 7],
    ['u-8', 'u-8'],
    ['', null],
    ['9', null],
  ])('option %j is member %j, id kept as the list gives it', (value, id) => {
    expect(memberIdOf(members, value)).toBe(id);
  });
  it.each([
    [7, '7'],
    ['u-8', 'u-8'],
    [null, ''],
    [undefined, ''],
  ])('id %j shows as option %j', (id, value) => {
    expect(memberOptionValue(id)).toBe(value);
  });
});
