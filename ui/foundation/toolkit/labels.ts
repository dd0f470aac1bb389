// Server codes and the Russian words shown for them. Row order is the order in
// which every select offers the codes.

export type LabelTable = Readonly<Record<string, string>>;

export const OBJECT_TYPES = {
  Apartment: 'Квартира',
  House: 'Дом',
  Room: 'Комната',
  Commercial: 'Коммерция',
  Land: 'Участок',
  HousePartial: 'Часть дома',
  Townhouse: 'Таунхаус',
  Cottage: 'Коттедж',
} as const satisfies LabelTable;

export const DEAL_TYPES = { Sale: 'Продажа', Rent: 'Аренда' } as const satisfies LabelTable;

export const OBJECT_STATUSES = {
  Draft: 'Черновик',
  OnModeration: 'На модерации',
  Active: 'Активен',
  Reserved: 'Бронь',
  Sold: 'Продан',
  Rented: 'Сдан',
  Archived: 'Архив',
} as const satisfies LabelTable;

export const LEAD_STATUSES = {
  New: 'Новая',
  InProgress: 'В работе',
  Scheduled: 'Показ назначен',
  Won: 'Успех',
  Lost: 'Отказ',
  Spam: 'Спам',
} as const satisfies LabelTable;

export const LEAD_SOURCES = {
  Visitka: 'Визитка',
  ObjectPage: 'Карточка объекта',
  Phone: 'Телефон',
  Avito: 'Авито',
  CIAN: 'ЦИАН',
  YandexRealty: 'Яндекс',
  DomClick: 'ДомКлик',
  Mobile: 'Моб. прил.',
  Import: 'Импорт',
  Telegram: 'Telegram',
  Manual: 'Вручную',
  Api: 'API',
  Other: 'Другое',
} as const satisfies LabelTable;

// Tasks spell Canceled with one l, deals Cancelled with two: both are wire codes.
export const TASK_STATUSES = {
  New: 'Новая',
  InProgress: 'В работе',
  Done: 'Выполнена',
  Canceled: 'Отменена',
  Postponed: 'Отложена',
} as const satisfies LabelTable;

export const TASK_PRIORITIES = {
  Low: 'Низкий',
  Normal: 'Обычный',
  High: 'Высокий',
  Urgent: 'Срочно',
} as const satisfies LabelTable;

export const DEAL_STATUSES = {
  Open: 'Открыта',
  Completed: 'Завершена',
  Cancelled: 'Отменена',
} as const satisfies LabelTable;

export const RENOVATION_TYPES = {
  None: 'Без ремонта',
  Cosmetic: 'Косметический',
  Euro: 'Евроремонт',
  Designer: 'Дизайнерский',
} as const satisfies LabelTable;

export const WALL_MATERIALS = {
  Brick: 'Кирпич',
  Panel: 'Панель',
  Monolith: 'Монолит',
  Block: 'Блочный',
  Wood: 'Дерево',
  Other: 'Другое',
} as const satisfies LabelTable;

export const BALCONY_TYPES = {
  None: 'Нет',
  Balcony: 'Балкон',
  Loggia: 'Лоджия',
  BalconyAndLoggia: 'Балкон и лоджия',
} as const satisfies LabelTable;

export const BATHROOM_TYPES = {
  Combined: 'Совмещённый',
  Separate: 'Раздельный',
  Several: 'Несколько',
} as const satisfies LabelTable;

export const PARKING_TYPES = {
  None: 'Нет',
  Yard: 'Во дворе',
  Underground: 'Подземная',
  MultiLevel: 'Многоуровневая',
  Guarded: 'Охраняемая',
} as const satisfies LabelTable;

export const LAND_CATEGORIES = {
  IZHS: 'ИЖС',
  SNT: 'СНТ',
  DNP: 'ДНП',
  Commercial: 'Коммерческая',
  Farm: 'Фермерская',
} as const satisfies LabelTable;

export const RENT_PERIODS = { LongTerm: 'Месяц', Daily: 'Сутки' } as const satisfies LabelTable;

export const COMMERCIAL_TYPES = {
  AutoRepair: 'Автосервис',
  Business: 'Готовый бизнес',
  FreePurpose: 'Помещение свободного назначения',
  Hotel: 'Гостиница',
  Land: 'Земли коммерческого назначения',
  Manufacturing: 'Производственное помещение',
  Office: 'Офисное помещение',
  PublicCatering: 'Общепит',
  Retail: 'Торговое помещение',
  Warehouse: 'Склад',
} as const satisfies LabelTable;

// The code `manager` reads "Риелтор".
export const ROLE_NAMES = {
  owner: 'Владелец',
  admin: 'Администратор',
  office_head: 'Руководитель отдела',
  manager: 'Риелтор',
  assistant: 'Помощник',
  viewer: 'Наблюдатель',
} as const satisfies LabelTable;

// Activity log: a verb and an accusative noun read as one phrase ("Создал объект").
export const AUDIT_ACTIONS = {
  login: 'Вход в систему',
  create: 'Создал',
  update: 'Изменил',
  status: 'Сменил статус',
  delete: 'Удалил / в архив',
} as const satisfies LabelTable;

export const AUDIT_ACTION_ICONS = {
  login: '\u{1F511}',
  create: '\u2795',
  update: '\u270F\uFE0F',
  status: '\u{1F501}',
  delete: '\u{1F5D1}',
} as const satisfies LabelTable;

export const AUDIT_ENTITIES = {
  object: 'объект',
  lead: 'заявку',
  task: 'задачу',
  deal: 'сделку',
  photo: 'фото',
  member: 'сотрудника',
} as const satisfies LabelTable;

/** The rows of a table as [code, label] pairs, in the table's order (for selects). */
export function optionsOf(table: LabelTable): Array<[code: string, label: string]> {
  return Object.entries(table);
}
