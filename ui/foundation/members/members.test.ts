import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../testing/fakeHost';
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

describe('a list screen opening: members, then the first load', () => {
  const team = [{ id: 1, name: 'Анна' }];

  it('asks for the members first and hands them back only when the load has ended', async () => {
    const host = installFakeHost({ api_request: () => team });
    const events: string[] = [];
    const members = await loadMembersThen(async () => {
      events.push(`load after ${host.callsOf('api_request').length} request(s)`);
      await Promise.resolve();
      events.push('load ended');
    }, () => true);
    events.push('members back');
    expect(members).toEqual(team);
    expect(events).toEqual(['load after 1 request(s)', 'load ended', 'members back']);
  });

  it.each([
    ['a failed load still gives the members', true, () => Promise.resolve(false), team, 1],
    ['a screen already gone skips the load', false, () => Promise.resolve(true), team, 0],
  ])('%s', async (_name, active, load, expected, loads) => {
    installFakeHost({ api_request: () => team });
    let ran = 0;
    expect(await loadMembersThen(() => (ran++, load()), () => active)).toEqual(expected);
    expect(ran).toBe(loads);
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
