import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../testing/fakeHost';
import { loadMembers, memberIdOf, memberName, memberNames, memberOptionValue, membersInIdOrder } from './members';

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
