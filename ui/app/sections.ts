// The sidebar: four groups of sections. An item's id is both its route section
// and the key that highlights it.

export interface NavItem {
  readonly id: string;
  readonly label: string;
  readonly icon: string;
}

export interface NavGroup {
  readonly heading: string;
  readonly items: readonly NavItem[];
}

export const NAV_GROUPS: readonly NavGroup[] = [
  {
    heading: 'Основное',
    items: [
      { id: 'dashboard', label: 'Дашборд', icon: '\u25A6' },
      { id: 'objects', label: 'Объекты', icon: '\u{1F3E0}' },
      { id: 'leads', label: 'Заявки', icon: '\u{1F4E8}' },
      { id: 'deals', label: 'Сделки', icon: '\u{1F91D}' },
      { id: 'tasks', label: 'Задачи', icon: '\u2713' },
    ],
  },
  {
    heading: 'Клиенты',
    items: [
      { id: 'clients', label: 'Клиенты', icon: '\u{1F465}' },
      { id: 'calls', label: 'Звонки', icon: '\u{1F4DE}' },
    ],
  },
  {
    heading: 'Аналитика',
    items: [{ id: 'analytics', label: 'Аналитика', icon: '\u{1F4CA}' }],
  },
  {
    heading: 'Агентство',
    items: [
      { id: 'team', label: 'Команда', icon: '\u{1F9D1}\u200D\u{1F4BC}' },
      { id: 'offices', label: 'Офисы', icon: '\u{1F3E2}' },
      { id: 'roles', label: 'Роли', icon: '\u{1F511}' },
      { id: 'feeds', label: 'Фиды', icon: '\u{1F4E1}' },
      { id: 'settings', label: 'Настройки', icon: '\u2699\uFE0F' },
      { id: 'billing', label: 'Тариф', icon: '\u{1F4B3}' },
    ],
  },
];
