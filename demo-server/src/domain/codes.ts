// Wire codes the app sends and reads, and the permission catalogue.

export const OBJECT_TYPES = [
  "Apartment",
  "House",
  "Room",
  "Commercial",
  "Land",
  "HousePartial",
  "Townhouse",
  "Cottage",
] as const;
export const DEAL_TYPES = ["Sale", "Rent"] as const;
export const OBJECT_STATUSES = ["Draft", "OnModeration", "Active", "Reserved", "Sold", "Rented", "Archived"] as const;
export const LEAD_STATUSES = ["New", "InProgress", "Scheduled", "Won", "Lost", "Spam"] as const;
export const LEAD_SOURCES = [
  "Visitka",
  "ObjectPage",
  "Phone",
  "Avito",
  "CIAN",
  "YandexRealty",
  "DomClick",
  "Mobile",
  "Import",
  "Telegram",
  "Manual",
  "Api",
  "Other",
] as const;
export const TASK_STATUSES = ["New", "InProgress", "Done", "Canceled", "Postponed"] as const;
export const TASK_PRIORITIES = ["Low", "Normal", "High", "Urgent"] as const;
export const DEAL_STATUSES = ["Open", "Completed", "Cancelled"] as const;

export const RENOVATION_TYPES = ["None", "Cosmetic", "Euro", "Designer"] as const;
export const WALL_MATERIALS = ["Brick", "Panel", "Monolith", "Block", "Wood", "Other"] as const;
export const BALCONY_TYPES = ["None", "Balcony", "Loggia", "BalconyAndLoggia"] as const;
export const BATHROOM_TYPES = ["Combined", "Separate", "Several"] as const;
export const PARKING_TYPES = ["None", "Yard", "Underground", "MultiLevel", "Guarded"] as const;
export const LAND_CATEGORIES = ["IZHS", "SNT", "DNP", "Commercial", "Farm"] as const;
export const RENT_PERIODS = ["LongTerm", "Daily"] as const;
export const PROPERTY_RIGHTS = ["Owner", "Agent"] as const;
export const COMMERCIAL_TYPES = [
  "AutoRepair",
  "Business",
  "FreePurpose",
  "Hotel",
  "Land",
  "Manufacturing",
  "Office",
  "PublicCatering",
  "Retail",
  "Warehouse",
] as const;

export const MEMBER_STATUSES = ["Active", "Invited", "Suspended"] as const;
export const PDF_CONTACTS = ["printer", "creator"] as const;
export const TAX_REGIMES = [1, 2, 3, 5, 6] as const;

export type ObjectType = (typeof OBJECT_TYPES)[number];
export type DealType = (typeof DEAL_TYPES)[number];
export type ObjectStatus = (typeof OBJECT_STATUSES)[number];
export type LeadStatus = (typeof LEAD_STATUSES)[number];
export type LeadSource = (typeof LEAD_SOURCES)[number];
export type TaskStatus = (typeof TASK_STATUSES)[number];
export type TaskPriority = (typeof TASK_PRIORITIES)[number];
export type DealStatus = (typeof DEAL_STATUSES)[number];
export type MemberStatus = (typeof MEMBER_STATUSES)[number];

export const SYSTEM_ROLES = ["owner", "admin", "office_head", "manager", "assistant", "viewer"] as const;
export const ROLE_NAMES: Record<string, string> = {
  owner: "Владелец",
  admin: "Администратор",
  office_head: "Руководитель отдела",
  manager: "Риелтор",
  assistant: "Помощник",
  viewer: "Наблюдатель",
};

/** Permission keys with whether a role may hold them with a scope (levels 1–3). */
export const PERMISSIONS: readonly { key: string; scopable: boolean }[] = [
  ...[
    "objects.view",
    "objects.create",
    "objects.edit",
    "objects.delete",
    "objects.change_status",
    "objects.assign",
    "objects.publish",
    "objects.manage_photos",
  ].map((key) => ({ key, scopable: true })),
  { key: "objects.export", scopable: false },
  { key: "objects.import", scopable: false },
  { key: "objects.view_owner_price", scopable: true },
  ...["view", "create", "edit", "assign", "change_status", "delete"].map((a) => ({ key: `leads.${a}`, scopable: true })),
  ...["view", "create", "edit", "assign", "change_status", "delete"].map((a) => ({ key: `tasks.${a}`, scopable: true })),
  ...["view_basic", "view_advanced", "view_per_manager", "export"].map((a) => ({
    key: `analytics.${a}`,
    scopable: true,
  })),
  ...["view", "invite", "edit", "deactivate", "assign_roles"].map((a) => ({ key: `users.${a}`, scopable: false })),
  ...["view", "create", "edit", "delete", "assign_permissions"].map((a) => ({ key: `roles.${a}`, scopable: false })),
  ...["view", "create", "edit", "delete"].map((a) => ({ key: `offices.${a}`, scopable: false })),
  ...["view", "configure_platform", "manage_mapping", "toggle_auto_publish", "regenerate_feed"].map((a) => ({
    key: `feeds.${a}`,
    scopable: false,
  })),
  ...["view", "change_plan", "manage_payment_method", "view_invoices", "download_receipts"].map((a) => ({
    key: `billing.${a}`,
    scopable: false,
  })),
  ...["view", "edit_content", "manage_domain", "manage_manager_pages"].map((a) => ({ key: `site.${a}`, scopable: false })),
  ...["view", "edit"].map((a) => ({ key: `agency_settings.${a}`, scopable: false })),
  ...["view", "create", "edit", "delete", "publish"].map((a) => ({ key: `blog.${a}`, scopable: false })),
  { key: "audit_log.view", scopable: false },
  { key: "mobile.login", scopable: false },
];

export const PERMISSION_KEYS: readonly string[] = PERMISSIONS.map((p) => p.key);

/** The group and action of each permission in Russian, as the roles screen names them. */
export const PERMISSION_LABELS: Record<string, { group: string; action: string }> = (() => {
  const groups: [string, string, Record<string, string>][] = [
    ["objects", "Объекты", {
      view: "Просмотр", create: "Создание", edit: "Редактирование", delete: "Удаление", change_status: "Смена статуса",
      assign: "Назначение", publish: "Публикация", manage_photos: "Фото", export: "Экспорт Excel", import: "Импорт Excel",
      view_owner_price: "Цена собственника",
    }],
    ["leads", "Заявки", { view: "Просмотр", create: "Создание", edit: "Редактирование", assign: "Назначение", change_status: "Смена статуса", delete: "Удаление" }],
    ["tasks", "Задачи", { view: "Просмотр", create: "Создание", edit: "Редактирование", assign: "Назначение", change_status: "Смена статуса", delete: "Удаление" }],
    ["analytics", "Аналитика", { view_basic: "Базовая", view_advanced: "Расширенная", view_per_manager: "По менеджерам", export: "Экспорт" }],
    ["users", "Сотрудники", { view: "Просмотр", invite: "Приглашение", edit: "Редактирование", deactivate: "Деактивация", assign_roles: "Назначение ролей" }],
    ["roles", "Роли", { view: "Просмотр", create: "Создание", edit: "Редактирование", delete: "Удаление", assign_permissions: "Настройка прав" }],
    ["offices", "Офисы", { view: "Просмотр", create: "Создание", edit: "Редактирование", delete: "Удаление" }],
    ["feeds", "Выгрузка", {
      view: "Просмотр", configure_platform: "Настройка площадки", manage_mapping: "Маппинг", toggle_auto_publish: "Авто-выгрузка",
      regenerate_feed: "Пересборка",
    }],
    ["billing", "Биллинг", { view: "Просмотр", change_plan: "Смена тарифа", manage_payment_method: "Способ оплаты", view_invoices: "Счета", download_receipts: "Чеки" }],
    ["site", "Сайт", { view: "Просмотр", edit_content: "Контент", manage_domain: "Домен", manage_manager_pages: "Страницы менеджеров" }],
    ["agency_settings", "Настройки", { view: "Просмотр", edit: "Изменение" }],
    ["blog", "Блог", { view: "Просмотр", create: "Создание", edit: "Редактирование", delete: "Удаление", publish: "Публикация" }],
    ["audit_log", "Аудит", { view: "Просмотр" }],
    ["mobile", "Мобильное", { login: "Вход" }],
  ];
  const out: Record<string, { group: string; action: string }> = {};
  for (const [section, group, actions] of groups) {
    for (const [action, label] of Object.entries(actions)) out[`${section}.${action}`] = { group, action: label };
  }
  return out;
})();
