import { describe, expect, it } from 'vitest';
import { PERMISSIONS } from './permissions';

describe('PERMISSIONS', () => {
  it('holds 64 distinct keys, 25 of them scopable', () => {
    expect(PERMISSIONS).toHaveLength(64);
    expect(new Set(PERMISSIONS.map((p) => p.key)).size).toBe(64);
    expect(PERMISSIONS.filter((p) => p.scopable)).toHaveLength(25);
    expect(PERMISSIONS.filter((p) => p.key.startsWith('objects.') && !p.scopable).map((p) => p.key)).toEqual([
      'objects.export',
      'objects.import',
    ]);
  });

  it('keeps each group together, in order, under one section of keys', () => {
    const groups = PERMISSIONS.map((p) => p.group).filter((g, i, all) => g !== all[i - 1]);
    expect(groups).toEqual([
      'Объекты', 'Заявки', 'Задачи', 'Аналитика', 'Сотрудники', 'Роли', 'Офисы',
      'Выгрузка', 'Биллинг', 'Сайт', 'Настройки', 'Блог', 'Аудит', 'Мобильное',
    ]);
    for (const group of groups) {
      const sections = new Set(PERMISSIONS.filter((p) => p.group === group).map((p) => p.key.split('.')[0]));
      expect(sections.size, group).toBe(1);
    }
  });
});
