// Seeded members, offices and roles of the agency.
import { PERMISSIONS } from "../domain/codes.ts";
import type { Member, Office, Role } from "../domain/types.ts";
import type { SeedContext } from "./context.ts";

/** The password of every seeded account; the README shows it with the demo e-mail. */
export const SEED_PASSWORD = "demo1234";

interface MemberSeed {
  first: string;
  last: string;
  middle: string;
  email: string;
  role: string;
  office: number;
  status?: Member["status"];
  desktop?: boolean;
  job: string;
  /** A phone as typed by hand, kept as given; otherwise a generated one. */
  phone?: string;
}

const MEMBERS: MemberSeed[] = [
  { first: "Ольга", last: "Смирнова", middle: "Викторовна", email: "demo@velmar.ru", role: "owner", office: 1, job: "Директор агентства", phone: "89991234567" },
  { first: "Дмитрий", last: "Волков", middle: "Андреевич", email: "admin@velmar.ru", role: "admin", office: 1, job: "Администратор CRM" },
  { first: "Елена", last: "Кузнецова", middle: "Сергеевна", email: "kuznetsova@velmar.ru", role: "office_head", office: 2, job: "Руководитель отдела продаж" },
  { first: "Алексей", last: "Петров", middle: "Игоревич", email: "petrov@velmar.ru", role: "manager", office: 1, job: "Риелтор" },
  { first: "Марина", last: "Соколова", middle: "Олеговна", email: "sokolova@velmar.ru", role: "manager", office: 2, job: "Риелтор" },
  { first: "Игорь", last: "Лебедев", middle: "Павлович", email: "lebedev@velmar.ru", role: "manager", office: 3, job: "Ведущий риелтор" },
  { first: "Наталья", last: "Новикова", middle: "Петровна", email: "novikova@velmar.ru", role: "manager", office: 3, status: "Suspended", job: "Риелтор" },
  { first: "Ксения", last: "Фёдорова", middle: "Алексеевна", email: "assistant@velmar.ru", role: "assistant", office: 1, desktop: false, job: "Помощник риелтора" },
  // Invited and never signed in; last, with no random phone, so the data seeded after stays the same.
  { first: "Павел", last: "Орлов", middle: "Сергеевич", email: "orlov@velmar.ru", role: "viewer", office: 2, status: "Invited", job: "Стажёр" },
  // The account of a viewer who signs in; a phone typed without a mask.
  { first: "Пётр", last: "Ёлкин", middle: "Семёнович", email: "elkin@velmar.ru", role: "viewer", office: 1, job: "Аналитик", phone: "89161234567" },
];

export function seedMembers(ctx: SeedContext): Member[] {
  return MEMBERS.map((s, i) => {
    const id = ctx.nextId("member");
    const invited = s.status === "Invited";
    // The first nine members draw a generated phone (a typed one replaces it) and the later ones
    // draw none, so the random data seeded after them stays as it was.
    const generated = invited || i >= 9 ? null : ctx.rng.phone();
    const phone = s.phone ?? generated;
    return {
      id,
      email: s.email,
      password: SEED_PASSWORD,
      firstName: s.first,
      lastName: s.last,
      middleName: s.middle,
      displayName: `${s.first} ${s.last}`,
      roleCode: s.role,
      officeId: s.office,
      phone,
      telegram: i % 2 === 0 ? `@${s.email.split("@")[0]}` : null,
      whatsApp: i % 3 === 0 ? phone : null,
      instagram: i === 0 ? "@velmar.realty" : null,
      adminComment: i === 6 ? "В декретном отпуске до весны" : null,
      jobTitle: s.job,
      about: i === 0 ? "Основала агентство в 2012 году. Специализация — элитные квартиры в центре Москвы." : null,
      isPublicOnSite: i < 6,
      publicSlug: i < 6 ? `${s.email.split("@")[0]}` : null,
      avatarFileId: null,
      status: s.status ?? "Active",
      desktopAccess: s.desktop ?? true,
      lastLoginAt: invited ? null : s.status === "Suspended" ? ctx.daysAgo(40 + i) : ctx.daysAgo(0.2 + i * 0.7),
      createdAt: ctx.daysAgo(900 - i * 60),
    };
  });
}

export function seedOffices(ctx: SeedContext): Office[] {
  const offices: Omit<Office, "id">[] = [
    { name: "Центральный офис", isHeadOffice: true, phone: "+7 (495) 120-45-67", headUserId: 1, address: "г Москва, ул Тверская, д 12 к 2" },
    { name: "Офис «Профсоюзная»", isHeadOffice: false, phone: "+7 (495) 333-18-02", headUserId: 3, address: "г Москва, ул Профсоюзная, д 56" },
    { name: "Офис в Химках", isHeadOffice: false, phone: null, headUserId: 6, address: "Московская обл, г Химки, ул Молодёжная, д 4" },
  ];
  return offices.map((o) => ({ id: ctx.nextId("office"), ...o }));
}

function levels(entries: Record<string, number>): Record<string, number> {
  const out: Record<string, number> = {};
  for (const [pattern, level] of Object.entries(entries)) {
    for (const p of PERMISSIONS) {
      if (pattern.endsWith(".*") ? p.key.startsWith(pattern.slice(0, -1)) : p.key === pattern) out[p.key] = level;
    }
  }
  return out;
}

const ROLE_PERMISSIONS: Record<string, Record<string, number>> = {
  owner: Object.fromEntries(PERMISSIONS.map((p) => [p.key, 3])),
  admin: Object.fromEntries(PERMISSIONS.filter((p) => p.key !== "billing.change_plan").map((p) => [p.key, 3])),
  office_head: levels({
    "objects.*": 2,
    "leads.*": 2,
    "tasks.*": 2,
    "analytics.view_basic": 2,
    "analytics.view_advanced": 2,
    "analytics.view_per_manager": 2,
    "users.view": 3,
    "offices.view": 3,
    "roles.view": 3,
    "feeds.view": 3,
    "audit_log.view": 3,
    "mobile.login": 3,
  }),
  manager: levels({
    "objects.view": 3,
    "objects.create": 1,
    "objects.edit": 1,
    "objects.change_status": 1,
    "objects.publish": 1,
    "objects.manage_photos": 1,
    "objects.view_owner_price": 1,
    "leads.view": 1,
    "leads.create": 1,
    "leads.edit": 1,
    "leads.change_status": 1,
    "tasks.view": 1,
    "tasks.create": 1,
    "tasks.edit": 1,
    "tasks.change_status": 1,
    "analytics.view_basic": 1,
    "mobile.login": 3,
  }),
  assistant: levels({
    "objects.view": 2,
    "objects.create": 2,
    "objects.edit": 2,
    "objects.manage_photos": 2,
    "leads.view": 2,
    "leads.create": 2,
    "tasks.view": 1,
    "tasks.create": 1,
    "mobile.login": 3,
  }),
  viewer: levels({ "objects.view": 3, "leads.view": 3, "tasks.view": 3, "analytics.view_basic": 3 }),
  intern: levels({ "objects.view": 1, "objects.create": 1, "leads.view": 1, "tasks.view": 1, "tasks.change_status": 1 }),
};

export function seedRoles(ctx: SeedContext): Role[] {
  const roles: Omit<Role, "id">[] = [
    { code: "owner", name: "Владелец", isSystem: true, permissions: ROLE_PERMISSIONS.owner },
    { code: "admin", name: "Администратор", isSystem: true, permissions: ROLE_PERMISSIONS.admin },
    { code: "office_head", name: "Руководитель отдела", isSystem: true, permissions: ROLE_PERMISSIONS.office_head },
    { code: "manager", name: "Риелтор", isSystem: true, permissions: ROLE_PERMISSIONS.manager },
    { code: "assistant", name: "Помощник", isSystem: true, permissions: ROLE_PERMISSIONS.assistant },
    { code: "viewer", name: "Наблюдатель", isSystem: true, permissions: ROLE_PERMISSIONS.viewer },
    { code: "intern", name: "Стажёр", isSystem: false, permissions: ROLE_PERMISSIONS.intern },
  ];
  return roles.map((r) => ({ id: ctx.nextId("role"), ...r, permissions: { ...r.permissions } }));
}
