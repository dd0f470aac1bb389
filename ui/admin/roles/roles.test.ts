import { describe, expect, it } from 'vitest';
import { PERMISSIONS } from '../../foundation';
import { copySourceOptions, levelOf, newRoleBody, permissionGroups, rolePaths, type RoleSummary } from './roles';

const ROLES: [RoleSummary, RoleSummary] = [
  { id: 1, code: 'owner', name: 'Владелец', isSystem: true, memberCount: 1 },
  { id: 7, code: 'custom_7', name: 'Стажёр', isSystem: false, memberCount: 0 },
];

describe('permission matrix', () => {
  it('groups the catalogue in order of first appearance, entries in catalogue order', () => {
    const groups = permissionGroups();
    expect(groups.map((g) => g.label)).toEqual([
      'Объекты', 'Заявки', 'Задачи', 'Аналитика', 'Сотрудники', 'Роли', 'Офисы',
      'Выгрузка', 'Биллинг', 'Сайт', 'Настройки', 'Блог', 'Аудит', 'Мобильное',
    ]);
    const entries = groups.flatMap((g) => g.entries);
    expect(entries.map((e) => e.key)).toEqual(PERMISSIONS.map((p) => p.key));
    expect(entries.filter((e) => e.scopable)).toHaveLength(25);
    expect(entries.filter((e) => !e.scopable)).toHaveLength(39);
  });

  it('keeps a group together even when the catalogue interleaves it', () => {
    const mixed = [
      { key: 'a.one', group: 'A', action: '1', scopable: true },
      { key: 'b.one', group: 'B', action: '1', scopable: false },
      { key: 'a.two', group: 'A', action: '2', scopable: false },
    ];
    expect(permissionGroups(mixed).map((g) => [g.label, g.entries.map((e) => e.key)])).toEqual([
      ['A', ['a.one', 'a.two']],
      ['B', ['b.one']],
    ]);
  });

  it.each([
    ['a stored level', { 'objects.view': 2 }, 'objects.view', 2],
    ['a key missing from the map', { 'objects.view': 2 }, 'leads.view', 0],
    ['a missing map', undefined, 'objects.view', 0],
    ['a null map', null, 'objects.view', 0],
  ])('reads %s', (_, permissions, key, level) => {
    expect(levelOf({ id: 1, code: 'x', name: 'x', isSystem: false, permissions }, key)).toBe(level);
  });
});

describe('role requests', () => {
  it.each([
    ['the empty role', { name: ' Новая ', copyFromRoleId: '' }, '{"name":" Новая ","copyFromRoleId":null}'],
    ['a copy, with the id as the list gave it', { name: 'Копия', copyFromRoleId: '7' }, '{"name":"Копия","copyFromRoleId":7}'],
    ['a source no longer listed', { name: 'X', copyFromRoleId: '99' }, '{"name":"X","copyFromRoleId":null}'],
  ])('creates %s', (_, form, body) => {
    expect(JSON.stringify(newRoleBody(form, ROLES))).toBe(body);
  });

  it('keeps a text id as text', () => {
    const roles = [{ ...ROLES[0], id: 'r-1' }];
    expect(newRoleBody({ name: 'X', copyFromRoleId: 'r-1' }, roles).copyFromRoleId).toBe('r-1');
    expect(rolePaths.permission('r/1')).toBe('/api/v1/roles/r%2F1/permission');
  });

  it('offers the empty role first and the roles by their labels', () => {
    expect(copySourceOptions(ROLES)).toEqual([
      ['', '— пустая роль —'],
      ['1', 'Владелец'],
      ['7', 'Стажёр'],
    ]);
  });
});
